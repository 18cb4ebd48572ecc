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

}  // namespace

std::expected<std::vector<unsigned char>, std::string> decode_base64(std::string_view text) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::vector<unsigned char> out(3 * (n / 4) + 3);
  std::size_t i = 0;
  std::size_t o = 0;
  std::uint16_t accumulator = 0;
  int pending = 0;  // bits in the accumulator not yet written; 0 at a group boundary

  while (i < n) {
    // At a group boundary four digits give three bytes at once. The accumulator needs no
    // update: at pending 0 none of its bits reach a later byte.
    if (pending == 0 && n - i >= 4) {
      const unsigned a = values[in[i]], b = values[in[i + 1]], c = values[in[i + 2]],
                     d = values[in[i + 3]];
      if ((a | b | c | d) < 64) {
        const std::uint32_t group = a << 18 | b << 12 | c << 6 | d;
        out[o] = static_cast<unsigned char>(group >> 16);
        out[o + 1] = static_cast<unsigned char>(group >> 8);
        out[o + 2] = static_cast<unsigned char>(group);
        o += 3;
        i += 4;
        continue;
      }
    }
    const unsigned char v = values[in[i++]];
    if (v < 64) {
      accumulator = static_cast<std::uint16_t>(accumulator << 6 | v);
      if (pending < 2) {
        pending += 6;
      } else {
        pending -= 2;
        out[o++] = static_cast<unsigned char>(accumulator >> pending);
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
