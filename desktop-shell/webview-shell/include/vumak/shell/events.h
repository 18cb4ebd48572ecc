// Events sent to pages: a name and a JSON payload, delivered to the handlers that the pages of
// every window (or of the windows of one label) registered through the page API. The program
// sends its own with App::emit and App::emit_to, from any thread.
#pragma once

#include <string_view>

namespace vumak::shell {

// Event names are non-empty runs of ASCII letters, digits and "-", "/", ":", "_"
// ("vumak://update-progress").
bool is_valid_event_name(std::string_view name);

}  // namespace vumak::shell
