/*
 * Parses an address and accepts it only when it is https on the panel address's host; the panel
 * address is parsed first, so its failure is the one reported when both are bad.
 */
#include "own_host.h"

namespace vumak::app {

bool is_https_on_host_of(const url::Url& address, const url::Url& panel) {
  // Two missing hosts do not count as equal.
  return address.scheme == "https" && address.host && panel.host && *address.host == *panel.host;
}

std::expected<url::Url, OwnHostRefusal> parse_own_host_address(std::string_view address,
                                                               std::string_view panel_url) {
  const auto panel = url::parse(panel_url);
  if (!panel) return std::unexpected(OwnHostRefusal::NoPanelAddress);
  auto wanted = url::parse(address);
  if (!wanted) return std::unexpected(OwnHostRefusal::BadAddress);
  // Also the refusal for plain http on the right host.
  if (!is_https_on_host_of(*wanted, *panel)) return std::unexpected(OwnHostRefusal::ForeignHost);
  return std::move(*wanted);
}

}  // namespace vumak::app
