// Small UTF-8 text helpers shared by the layers above.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vumak::text {

// Whether `cp` has the Unicode White_Space property.
bool is_white_space(char32_t cp);

// `s` without leading and trailing White_Space characters. `s` should be valid UTF-8; bytes that
// do not form a character are kept.
std::string_view trim_white_space(std::string_view s);

bool is_valid_utf8(std::string_view s);

// Decodes the UTF-8 character at `s[i]` into `cp`; gives its length in bytes, or 0 when the bytes
// there do not form a well-formed character (overlongs, surrogates, above U+10FFFF, cut short).
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& cp);

// The first `n` Unicode scalar values of valid UTF-8 text `s` (all of it when shorter).
std::string_view first_scalars(std::string_view s, std::size_t n);

// ASCII-only lower-casing; every other byte unchanged.
std::string ascii_lower(std::string_view s);

// `s` with invalid UTF-8 replaced as the Encoding Standard's decoder does: each maximal invalid
// subpart becomes one U+FFFD, just as the URL parser reads it.
std::string to_valid_utf8(std::string_view s);

}  // namespace vumak::text
