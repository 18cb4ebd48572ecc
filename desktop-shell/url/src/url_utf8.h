// UTF-8 checks for the parser's input, which arrives as bytes but is a scalar value string.
#pragma once

#include <string>
#include <string_view>

namespace vumak::url::detail {

bool is_valid_utf8(std::string_view bytes);

// `bytes` decoded as the Encoding Standard's UTF-8 decoder does (each maximal invalid subpart
// becomes U+FFFD) and encoded again; valid input comes back unchanged.
std::string replace_invalid_utf8(std::string_view bytes);

}  // namespace vumak::url::detail
