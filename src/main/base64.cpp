#include "base64.h"

#include <array>
#include <cstdint>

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

}  // namespace

std::expected<std::size_t, std::string> decode_base64_into(std::string_view text,
                                                           unsigned char* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  std::size_t o = 0;
  // Digits of the group of four being gathered, and how many.
  std::uint32_t group = 0;
  int count = 0;

  for (;;) {
    // Whole groups of four digits: one test for all four. Byte-wise with the same result as
    // shifting one digit at a time through a 16-bit accumulator.
    while (n - i >= 8) {
      const std::uint32_t a = values[in[i]], b = values[in[i + 1]], c = values[in[i + 2]],
                          d = values[in[i + 3]], e = values[in[i + 4]], f = values[in[i + 5]],
                          g = values[in[i + 6]], h = values[in[i + 7]];
      if ((a | b | c | d | e | f | g | h) & not_a_digit) break;
      const std::uint32_t x = a << 18 | b << 12 | c << 6 | d;
      const std::uint32_t y = e << 18 | f << 12 | g << 6 | h;
      out[o] = static_cast<unsigned char>(x >> 16);
      out[o + 1] = static_cast<unsigned char>(x >> 8);
      out[o + 2] = static_cast<unsigned char>(x);
      out[o + 3] = static_cast<unsigned char>(y >> 16);
      out[o + 4] = static_cast<unsigned char>(y >> 8);
      out[o + 5] = static_cast<unsigned char>(y);
      o += 6;
      i += 8;
    }
    // One byte at a time until a group is complete again or the text ends.
    bool ended = false;
    while (i < n) {
      const unsigned char v = values[in[i++]];
      if (v < 64) {
        group = group << 6 | v;
        if (++count == 4) {
          out[o] = static_cast<unsigned char>(group >> 16);
          out[o + 1] = static_cast<unsigned char>(group >> 8);
          out[o + 2] = static_cast<unsigned char>(group);
          o += 3;
          group = 0;
          count = 0;
          break;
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

  // Two digits hold one byte, three hold two; the bits left over are dropped.
  if (count == 2) {
    out[o++] = static_cast<unsigned char>(group >> 4);
  } else if (count == 3) {
    out[o] = static_cast<unsigned char>(group >> 10);
    out[o + 1] = static_cast<unsigned char>(group >> 2);
    o += 2;
  }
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
