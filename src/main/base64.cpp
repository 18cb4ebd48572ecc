#include "base64.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace vumak::app {
namespace {

// Values 0-63 are digits; the rest mark the bytes that leave the fast path.
constexpr unsigned char skip = 0x40;
constexpr unsigned char end = 0x41;
constexpr unsigned char bad = 0x80;
constexpr unsigned char not_a_digit = 0xC0;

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

// For the fast path: each digit's bits already in their place within a group's three bytes,
// stored in memory order, so that OR-ing four entries gives the bytes to store. Anything
// else sets a bit above the three bytes.
constexpr std::uint32_t not_digits = 0xFF000000;

template <int Position>
constexpr std::array<std::uint32_t, 256> make_placed() {
  std::array<std::uint32_t, 256> placed{};
  for (int c = 0; c < 256; ++c) {
    const std::uint32_t v = values[c];
    if (v >= 64) {
      placed[c] = not_digits;
      continue;
    }
    const std::uint32_t group = v << (18 - 6 * Position);  // big-endian 24-bit group
    const std::uint32_t bytes = (group >> 16 & 0xFF) | (group & 0xFF00) | (group << 16 & 0xFF0000);
    placed[c] = std::endian::native == std::endian::little ? bytes : group << 8;
  }
  return placed;
}

constexpr auto placed0 = make_placed<0>();
constexpr auto placed1 = make_placed<1>();
constexpr auto placed2 = make_placed<2>();
constexpr auto placed3 = make_placed<3>();

inline std::uint32_t placed_group(const unsigned char* in) {
  return placed0[in[0]] | placed1[in[1]] | placed2[in[2]] | placed3[in[3]];
}

}  // namespace

std::expected<std::size_t, std::string> decode_base64_into(std::string_view text,
                                                           unsigned char* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  std::size_t o = 0;
  std::uint16_t accumulator = 0;
  int pending = 0;  // bits in the accumulator not yet written; 0 between groups of four

  for (;;) {
    // Between groups: whole groups of four digits, four groups at a time with one test for
    // all of them. Each store writes a fourth byte that the next group overwrites; the
    // capacity leaves room for it. The accumulator needs no update: at pending 0 none of its
    // bits reach a later byte.
    while (n - i >= 16) {
      const std::uint32_t a = placed_group(in + i), b = placed_group(in + i + 4),
                          c = placed_group(in + i + 8), d = placed_group(in + i + 12);
      if ((a | b | c | d) & not_digits) break;
      std::memcpy(out + o, &a, 4);
      std::memcpy(out + o + 3, &b, 4);
      std::memcpy(out + o + 6, &c, 4);
      std::memcpy(out + o + 9, &d, 4);
      o += 12;
      i += 16;
    }
    // Byte by byte until the next group boundary or the end of the text.
    bool ended = false;
    while (i < n) {
      const unsigned char v = values[in[i++]];
      if (v < 64) {
        accumulator = static_cast<std::uint16_t>(accumulator << 6 | v);
        if (pending < 2) {
          pending += 6;
        } else {
          pending -= 2;
          out[o++] = static_cast<unsigned char>(accumulator >> pending);
          if (pending == 0) break;
        }
      } else if (v == skip) {
        continue;
      } else if (v == end) {
        ended = true;
        break;
      } else {
        return std::unexpected(std::string(bad_base64));
      }
    }
    if (ended || i >= n) break;
  }
  // Pending bits (fewer than 8) are dropped.
  return o;
}

std::expected<std::vector<unsigned char>, std::string> decode_base64(std::string_view text) {
  std::vector<unsigned char> bytes(base64_decoded_capacity(text.size()));
  auto size = decode_base64_into(text, bytes.data());
  if (!size) return std::unexpected(std::move(size.error()));
  bytes.resize(*size);
  return bytes;
}

}  // namespace vumak::app
