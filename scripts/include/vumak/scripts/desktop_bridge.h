// The fixed text of every window's init script, after its prefix lines: the speech bridge
// and the launcher guard. Embedded at build time from scripts/desktop_bridge.js.
#pragma once

#include <string_view>

namespace vumak::scripts {

extern const std::string_view DESKTOP_BRIDGE_SCRIPT;

}  // namespace vumak::scripts
