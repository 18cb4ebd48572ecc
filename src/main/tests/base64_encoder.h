// A plain Base64 encoder (standard alphabet, "=" padding), the reference that the decoder's
// tests and fuzz target encode with.
#pragma once

#include <string>
#include <string_view>

namespace vumak::app {

inline std::string encode_base64(std::string_view bytes) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned x = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) text += digits[(x >> shift) & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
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
