/*
 * Decodes UTF-8 one character at a time and builds white space trimming and prefix cutting on
 * that. decode_utf8 gives the length consumed, or 0 for an ill-formed sequence, and its callers
 * decide what 0 means: trimming stops there, while first_scalars steps over one byte. Validation
 * and repair are passed on to the url::detail helpers.
 */
#include "vumak/url/unicode.h"

#include "url_utf8.h"

namespace vumak::text {

// `i` must be below s.size(), as s[i] is read unchecked. When the result is 0, cp may be unset or
// hold a partial value.
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t len;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Rejects overlong forms, surrogates and values past U+10FFFF: C0 80 decodes to 0, below the
  // two-byte minimum of 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

namespace {

// Decodes the character that ends just before `end`; gives its length or 0.
std::size_t decode_back(std::string_view s, std::size_t end, char32_t& cp) {
  for (std::size_t len = 1; len <= 4 && len <= end; ++len) {
    const auto b = static_cast<unsigned char>(s[end - len]);
    // The lead byte found going back must start a character that ends exactly at `end`. For "a"
    // followed by a stray 0x80, decoding gives length 1 where 2 is needed, so the result is 0.
    if ((b & 0xC0) != 0x80) return decode_utf8(s, end - len, cp) == len ? len : 0;
  }
  return 0;
}

}  // namespace

bool is_white_space(char32_t cp) {
  switch (cp) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = 0, end = s.size();
  char32_t cp;
  while (begin < end) {
    const std::size_t len = decode_utf8(s, begin, cp);
    if (len == 0 || !is_white_space(cp)) break;
    begin += len;
  }
  while (end > begin) {
    const std::size_t len = decode_back(s, end, cp);
    if (len == 0 || !is_white_space(cp)) break;
    end -= len;
  }
  return s.substr(begin, end - begin);
}

bool is_valid_utf8(std::string_view s) { return url::detail::is_valid_utf8(s); }

std::string_view first_scalars(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  char32_t cp;
  for (std::size_t count = 0; count < n && i < s.size(); ++count) {
    const std::size_t len = decode_utf8(s, i, cp);
    // An ill-formed byte counts as one scalar, which also keeps the loop moving.
    i += len == 0 ? 1 : len;
  }
  return s.substr(0, i);
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string to_valid_utf8(std::string_view s) { return url::detail::replace_invalid_utf8(s); }

}  // namespace vumak::text
