// vumak_open_app_window: a further instance of the application on an address of the own host.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "vumak/shell/channel.h"

namespace vumak::app {

// The address the new instance is started on: `address` normalised by the URL parser, when it
// is https on the host of `panel_url`; else the command's error text.
std::expected<std::string, std::string> app_window_address(std::string_view address,
                                                           std::string_view panel_url);

// Starts this executable with the normalised address as its one argument, not waited for.
std::expected<nlohmann::json, std::string> open_app_window(std::string_view address);

std::expected<nlohmann::json, std::string> open_app_window_command(shell::Invoke& call);

}  // namespace vumak::app
