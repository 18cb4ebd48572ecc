// The start address: the first argument when it is https on the panel's own host, else the
// built-in panel address.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vumak/url/url.h"

namespace vumak::app {

// `args` is the whole command line, the program's path first.
std::string choose_start_address(std::span<const std::string> args, std::string_view panel_url);

// True when the first four bytes are "http" in any ASCII case: the start address rules keep an
// upper-case scheme as typed. Both the window address and the permission policy ask this.
bool begins_with_http(std::string_view address);

// What the main window loads for a page: a page that begins with "http" is parsed and loaded as
// its serialization; any other page (nullopt) selects the local stub page.
std::expected<std::optional<std::string>, url::ParseError> window_address_for(
    std::string_view page);

}  // namespace vumak::app
