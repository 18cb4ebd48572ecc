// Percent-encoding internals shared by the parser, the host parser and the setters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "vumak/url/url.h"

namespace vumak::url::detail {

// One bit per ASCII byte for each encode set; bytes above 0x7E are in every set.
struct EncodeTable {
  std::array<std::uint64_t, 2> bits{};
  constexpr bool contains(unsigned char b) const {
    return b >= 0x7F || ((bits[b >> 6] >> (b & 63)) & 1) != 0;
  }
};

const EncodeTable& encode_table(EncodeSet set);

inline constexpr char kUpperHex[] = "0123456789ABCDEF";

inline void append_percent_encoded_byte(std::string& out, unsigned char b) {
  out.push_back('%');
  out.push_back(kUpperHex[b >> 4]);
  out.push_back(kUpperHex[b & 15]);
}

// Appends `bytes` (valid UTF-8), each byte in `table` percent-encoded.
inline void append_encoded(std::string& out, std::string_view bytes, const EncodeTable& table) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Copy what needs no encoding in one piece; most input is such.
    std::size_t end = i;
    while (end < bytes.size() && !table.contains(static_cast<unsigned char>(bytes[end]))) ++end;
    out.append(bytes.data() + i, end - i);
    if (end == bytes.size()) break;
    append_percent_encoded_byte(out, static_cast<unsigned char>(bytes[end]));
    i = end + 1;
  }
}

inline void append_encoded(std::string& out, unsigned char b, const EncodeTable& table) {
  if (table.contains(b)) {
    append_percent_encoded_byte(out, b);
  } else {
    out.push_back(static_cast<char>(b));
  }
}

constexpr bool is_ascii_hex_digit(int c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

}  // namespace vumak::url::detail
