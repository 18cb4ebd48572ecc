// The init script of a window: prefix lines that define page globals, then the desktop
// bridge script text.
#pragma once

#include <string>
#include <string_view>

namespace vumak::app {

// The bridge text (speech bridge and launcher guard); empty until it is written.
inline constexpr std::string_view desktop_bridge_script = "";

// For the window `main`: the start address as chosen at start-up and the boot language.
std::string main_window_init_script(std::string_view start_address, std::string_view boot_language);

}  // namespace vumak::app
