// The gate and app-ready commands: the panel says it is ready; the gate shows its window.
// Both answer only the application's own page.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>

#include "args.h"
#include "vumak/shell/channel.h"

namespace vumak::app {

// vumak_gate_open and vumak_gate_show: shows the window (already visible, as it is created so).
std::expected<nlohmann::json, std::string> gate_show(const Caller& caller);
// vumak_app_ready: only the check.
std::expected<nlohmann::json, std::string> app_ready(const Caller& caller);

// Dispatcher rows: read the arguments, run the body.
std::expected<nlohmann::json, std::string> gate_command(shell::Invoke& call);
std::expected<nlohmann::json, std::string> app_ready_command(shell::Invoke& call);

}  // namespace vumak::app
