/*
 * Builds the address that carries a ticket and a destination as two query values. handoff_url
 * percent-encodes both, so an "&" or "#" inside either cannot end its value early. It takes the
 * destination as given; next_path is the separate step that cuts an address down to a path.
 */
#include "handoff_url.h"

#include "vumak/settings.h"
#include "vumak/url/unicode.h"

namespace vumak::signin {

std::string percent_encode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // A plain char may be negative from 0x80 up, and the shift would then index before the table.
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0xF]);
    }
  }
  return out;
}

std::string next_path(std::string_view address) {
  std::string_view rest = text::trim_white_space(address);
  if (const auto scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
    rest.remove_prefix(scheme_end + 3);
  }
  const auto start = rest.find_first_of("/?#");
  if (start == std::string_view::npos) return "/";
  std::string path(rest.substr(start));
  // "host?x=1" has no slash before its query, so it becomes "/?x=1".
  if (path.front() != '/') path.insert(path.begin(), '/');
  // A browser drops tabs and line breaks anywhere in an address and reads "\" as "/", so
  // "/\host" and "/<tab>/host" name another host just as "//host" does.
  std::erase_if(path, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
  // For "/\/host" extra stops at 3, and erasing two characters leaves "/host". Tabs must be gone
  // by now, or one could split the run.
  std::size_t extra = 1;
  while (extra < path.size() && (path[extra] == '/' || path[extra] == '\\')) ++extra;
  path.erase(1, extra - 1);
  return path;
}

std::string handoff_url(std::string_view ticket, std::string_view next) {
  std::string url(settings::platform_origin);
  url.append("/api/sso/session?ticket=").append(percent_encode(ticket));
  url.append("&next=").append(percent_encode(next));
  return url;
}

}  // namespace vumak::signin
