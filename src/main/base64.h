// Base64 text of the update chunks to bytes: the standard alphabet of RFC 4648 section 4,
// white space skipped, "=" ending the text, pending bits at the end dropped.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vumak::app {

inline constexpr std::string_view bad_base64 = "bad base64";

// Room that decoding `text_size` bytes of text may fill.
constexpr std::size_t base64_decoded_capacity(std::size_t text_size) {
  return 3 * (text_size / 4) + 3;
}

// Decodes into `out`, which holds at least base64_decoded_capacity(text.size()) bytes, and
// gives the number of bytes written. On "bad base64" what `out` holds means nothing.
std::expected<std::size_t, std::string> decode_base64_into(std::string_view text,
                                                           unsigned char* out);

std::expected<std::vector<unsigned char>, std::string> decode_base64(std::string_view text);

}  // namespace vumak::app
