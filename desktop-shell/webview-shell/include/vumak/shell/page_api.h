// The shell's stock page API script, compiled into the program. Run in a page's top frame it
// defines window.__VK_SHELL__: core.invoke(cmd, args) gives a promise of the command's answer
// (rejected with its error string); the event, app, dpi, window, webview, image, path and mocks
// modules are thin layers over the stock commands (docs/page-api.md).
#pragma once

#include <string_view>

namespace vumak::shell {

std::string_view page_api_script();

}  // namespace vumak::shell
