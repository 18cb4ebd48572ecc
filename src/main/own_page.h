// The own-page check: a caller is the application's own page only when its window is `main`
// and its current address is https on the built-in start address's host.
#pragma once

#include <optional>
#include <string_view>

#include "vumak/shell/window.h"

namespace vumak::app {

// `address` is the window's current address, nothing when it could not be read.
bool is_own_page(std::string_view window_label, std::optional<std::string_view> address,
                 std::string_view panel_url);

// Against the built-in start address.
bool is_own_page(const shell::Window& window);

}  // namespace vumak::app
