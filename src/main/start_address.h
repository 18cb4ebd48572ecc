// The start address: the first argument when it is https on the panel's own host, else the
// built-in panel address.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vumak::app {

// `args` is the whole command line, the program's path first.
std::string choose_start_address(std::span<const std::string> args, std::string_view panel_url);

}  // namespace vumak::app
