// GTK menus that show menu nodes and follow their changes: menu bars, whose accelerators are
// bound in their window's accelerator group, and popup menus, which show accelerators only.
// Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string_view>

#include "menu_model.h"

namespace vumak::shell {
class App;
}

namespace vumak::shell::stock::menu {

// Sent to the pages when an item of their own is activated, with {"id": the item's id}.
inline constexpr std::string_view menu_event = "vumak://menu";

GtkWidget* build_menu_bar(const std::shared_ptr<Node>& menu, App* app, GtkAccelGroup* group);
GtkWidget* build_popup_menu(const std::shared_ptr<Node>& menu, App* app);

// An item's action: the shell's own for a predefined item, carried out on `window` (which may
// be null), else the menu event.
void activate(const Node& item, App* app, GtkWindow* window);

// The webview of one of the shell's windows: the window's child, or beside its menu bar.
WebKitWebView* webview_of(GtkWindow* window);

}  // namespace vumak::shell::stock::menu
