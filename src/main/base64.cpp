#include "base64.h"

#include <array>
#include <cstdint>

namespace vumak::app {
namespace {

// Values 0-63 are digits; the rest mark the bytes that are not.
constexpr unsigned char skip = 0x40;
constexpr unsigned char end = 0x41;
constexpr unsigned char bad = 0x80;

constexpr std::array<unsigned char, 256> make_values() {
  std::array<unsigned char, 256> values{};
  values.fill(bad);
  for (int i = 0; i < 26; ++i) {
    values['A' + i] = static_cast<unsigned char>(i);
    values['a' + i] = static_cast<unsigned char>(26 + i);
  }
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<unsigned char>(52 + i);
  values['+'] = 62;
  values['/'] = 63;
  for (unsigned char c : {'\t', '\n', '\r', ' '}) values[c] = skip;
  values['='] = end;
  return values;
}

constexpr std::array<unsigned char, 256> values = make_values();

// Each digit's value already shifted to its place in a group's 24 bits, so that a group of
// four is the OR of four look-ups; anything that is not a digit sets the top bit.
constexpr std::uint32_t not_a_digit = 1u << 31;

template <int Shift>
constexpr std::array<std::uint32_t, 256> make_placed() {
  std::array<std::uint32_t, 256> placed{};
  for (std::size_t c = 0; c < placed.size(); ++c)
    placed[c] = values[c] < 64 ? std::uint32_t{values[c]} << Shift : not_a_digit;
  return placed;
}

constexpr auto first = make_placed<18>();
constexpr auto second = make_placed<12>();
constexpr auto third = make_placed<6>();
constexpr auto fourth = make_placed<0>();

}  // namespace

std::expected<std::vector<unsigned char>, std::string> decode_base64(std::string_view text) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::vector<unsigned char> out(3 * (n / 4) + 3);
  std::size_t i = 0;
  std::size_t o = 0;
  std::uint16_t accumulator = 0;
  int pending = 0;  // bits in the accumulator not yet written; 0 at a group boundary

  unsigned char* bytes = out.data();
  while (i < n) {
    // At a group boundary, groups of four digits give three bytes each. The accumulator needs
    // no update: at pending 0 none of its bits reach a later byte.
    if (pending == 0) {
      while (n - i >= 4) {
        const std::uint32_t group =
            first[in[i]] | second[in[i + 1]] | third[in[i + 2]] | fourth[in[i + 3]];
        if (group & not_a_digit) break;
        bytes[o] = static_cast<unsigned char>(group >> 16);
        bytes[o + 1] = static_cast<unsigned char>(group >> 8);
        bytes[o + 2] = static_cast<unsigned char>(group);
        o += 3;
        i += 4;
      }
      if (i == n) break;
    }
    const unsigned char v = values[in[i++]];
    if (v < 64) {
      accumulator = static_cast<std::uint16_t>(accumulator << 6 | v);
      if (pending < 2) {
        pending += 6;
      } else {
        pending -= 2;
        bytes[o++] = static_cast<unsigned char>(accumulator >> pending);
      }
    } else if (v == end) {
      break;  // it and everything after it are ignored
    } else if (v != skip) {
      return std::unexpected(std::string(bad_base64));
    }
  }
  // Pending bits (fewer than 8) are dropped.
  out.resize(o);
  return out;
}

}  // namespace vumak::app
