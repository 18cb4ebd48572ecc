// application/x-www-form-urlencoded parsing and serializing.
#include "percent_encoding.h"
#include "url_utf8.h"
#include "vumak/url/url.h"

namespace vumak::url {
namespace {

// Replaces '+' by a space, percent-decodes, and decodes UTF-8 with replacement.
std::string decode_urlencoded(std::string_view bytes) {
  std::string plus_replaced(bytes);
  for (char& ch : plus_replaced) {
    if (ch == '+') ch = ' ';
  }
  std::string decoded = percent_decode(plus_replaced);
  if (!detail::is_valid_utf8(decoded)) decoded = detail::replace_invalid_utf8(decoded);
  return decoded;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_urlencoded(std::string_view input) {
  std::vector<std::pair<std::string, std::string>> output;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('&', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view bytes = input.substr(start, end - start);
    start = end + 1;
    if (bytes.empty()) continue;
    const std::size_t equals = bytes.find('=');
    const std::string_view name = bytes.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view{} : bytes.substr(equals + 1);
    output.emplace_back(decode_urlencoded(name), decode_urlencoded(value));
  }
  return output;
}

std::string serialize_urlencoded(const std::vector<std::pair<std::string, std::string>>& list) {
  std::string output;
  for (const auto& [name, value] : list) {
    if (!output.empty()) output += '&';
    output += percent_encode(name, EncodeSet::FormUrlencoded, true);
    output += '=';
    output += percent_encode(value, EncodeSet::FormUrlencoded, true);
  }
  return output;
}

}  // namespace vumak::url
