// Base64 text of the update chunks to bytes: the standard alphabet of RFC 4648 section 4,
// white space skipped, "=" ending the text, pending bits at the end dropped.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vumak::app {

inline constexpr std::string_view bad_base64 = "bad base64";

std::expected<std::vector<unsigned char>, std::string> decode_base64(std::string_view text);

}  // namespace vumak::app
