// The setup hook: runs once on the main thread before the first window and opens `main`.
#pragma once

#include <expected>
#include <string>

#include "vumak/shell/app.h"

namespace vumak::app {

// What main hands the hook.
struct SetupCapture {
  std::string title;
  std::string start_address;
};

std::expected<void, std::string> setup_app(const SetupCapture& capture, shell::App& app);

}  // namespace vumak::app
