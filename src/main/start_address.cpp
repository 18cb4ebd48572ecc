/*
 * Picks the address the program starts with and turns a page into something a window can load,
 * falling back to the panel address when the argument is unusable.
 */
#include "start_address.h"

#include "own_host.h"
#include "vumak/url/unicode.h"

namespace vumak::app {

std::string choose_start_address(std::span<const std::string> args, std::string_view panel_url) {
  if (args.size() < 2 || !text::is_valid_utf8(args[1])) return std::string(panel_url);
  const std::string& candidate = args[1];
  if (parse_own_host_address(candidate, panel_url)) return candidate;  // as typed, not normalised
  return std::string(panel_url);
}

bool begins_with_http(std::string_view address) {
  return address.size() >= 4 && text::ascii_lower(address.substr(0, 4)) == "http";
}

std::expected<std::optional<std::string>, url::ParseError> window_address_for(
    std::string_view page) {
  // An empty optional is a success, distinct from the parse error below. "httpx" passes this test
  // and is left to the parser.
  if (!begins_with_http(page)) return std::nullopt;
  auto parsed = url::parse(page);
  if (!parsed) return std::unexpected(parsed.error());
  return parsed->href();
}

}  // namespace vumak::app
