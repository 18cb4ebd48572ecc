// Domain to ASCII, the URL Standard's domain parser: UTS #46 through ICU for non-ASCII domains.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "vumak/url/url.h"

namespace vumak::url::detail {

// `domain` is valid UTF-8; beStrict is false, as the host parser uses it.
std::expected<std::string, ParseError> domain_to_ascii(std::string_view domain);

namespace forbidden {

// Bit 0: a forbidden host code point; bit 1: a forbidden domain code point.
constexpr std::array<std::uint8_t, 128> make_table() {
  std::array<std::uint8_t, 128> table{};
  for (const char ch : std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17)) {
    table[static_cast<unsigned char>(ch)] = 3;
  }
  for (unsigned c = 0; c <= 0x1F; ++c) table[c] |= 2;
  table['%'] |= 2;
  table[0x7F] |= 2;
  return table;
}
inline constexpr std::array<std::uint8_t, 128> kTable = make_table();

}  // namespace forbidden

constexpr bool is_forbidden_host_code_point(unsigned char c) {
  return c < 0x80 && (forbidden::kTable[c] & 1) != 0;
}

constexpr bool is_forbidden_domain_code_point(unsigned char c) {
  return c < 0x80 && (forbidden::kTable[c] & 2) != 0;
}

}  // namespace vumak::url::detail
