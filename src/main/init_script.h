// The init script of a window: prefix lines that define page globals, then the desktop
// bridge script text.
#pragma once

#include <string>
#include <string_view>

#include "vumak/scripts/desktop_bridge.h"
#include "vumak/settings.h"

namespace vumak::app {

// The bridge text (speech bridge and launcher guard), embedded at build time.
inline const std::string_view& desktop_bridge_script = scripts::DESKTOP_BRIDGE_SCRIPT;

// For the window `main`: the start address as chosen at start-up and the boot language.
std::string main_window_init_script(std::string_view start_address, std::string_view boot_language);

// For every further window: only the built-in start address, as URL parsing writes it back,
// whatever address the program was started with.
std::string further_window_init_script(std::string_view built_in_start = settings::panel_url);

}  // namespace vumak::app
