// The same-host rule of the program's addresses: https on the host of the built-in start
// address, hosts compared as the URL parser writes them; ports, paths and the rest not compared.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "vumak/url/url.h"

namespace vumak::app {

bool is_https_on_host_of(const url::Url& address, const url::Url& panel);

enum class OwnHostRefusal : std::uint8_t { NoPanelAddress, BadAddress, ForeignHost };

// `address` parsed, when it is https on the host of `panel_url`.
std::expected<url::Url, OwnHostRefusal> parse_own_host_address(std::string_view address,
                                                               std::string_view panel_url);

}  // namespace vumak::app
