// For tests and benchmarks: bytes to standard Base64 text with "=" padding (RFC 4648
// section 4), the form a page sends its installer chunks in.
#pragma once

#include <string>
#include <string_view>

namespace vumak::app {

inline std::string encode_base64(std::string_view bytes) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned x = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) text += digits[(x >> shift) & 63];
  }
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    unsigned x = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) x |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    text += digits[(x >> 18) & 63];
    text += digits[(x >> 12) & 63];
    text += rest == 2 ? digits[(x >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

}  // namespace vumak::app
