// What the menu area lends the tray area: a page's menu by the number it holds it by.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "menu_model.h"
#include "vumak/shell/channel.h"

namespace vumak::shell::stock::menu {

// The menu or submenu whose resource id is the argument `key`; nothing for a null argument.
std::expected<std::shared_ptr<Node>, std::string> optional_menu(const Invoke& call,
                                                                std::string_view key);

}  // namespace vumak::shell::stock::menu
