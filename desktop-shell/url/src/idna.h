// Domain to ASCII, the URL Standard's domain parser: UTS #46 through ICU for non-ASCII domains.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "vumak/url/url.h"

namespace vumak::url::detail {

// `domain` is valid UTF-8; beStrict is false, as the host parser uses it.
std::expected<std::string, ParseError> domain_to_ascii(std::string_view domain);

constexpr bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

constexpr bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

}  // namespace vumak::url::detail
