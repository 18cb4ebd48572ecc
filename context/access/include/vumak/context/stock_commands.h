// The stock command areas of the webview application shell: the one table from which both the
// area permission manifests and the grant table's "plugin:" keys are built.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vumak::context {

struct StockCommand {
  std::string_view area;     // "app", "event", ..., "window"
  std::string_view command;  // snake_case, as the area answers it
  bool in_default_set;       // reached by the area's "default" permission set
};

// The areas in the byte order of their manifest keys ("core:" + area).
inline constexpr std::array<std::string_view, 9> stock_areas = {
    "app", "event", "image", "menu", "path", "resources", "tray", "webview", "window",
};

// The order in which the "core" default set names the area default sets.
inline constexpr std::array<std::string_view, 9> core_default_set_order = {
    "path", "event", "window", "webview", "app", "image", "resources", "menu", "tray",
};

// Grouped by area in `stock_areas` order; within an area, default-set commands first, in the
// order their default set stores them.
inline constexpr StockCommand stock_commands[] = {
    // app
    {"app", "name", true},
    {"app", "version", true},
    {"app", "identifier", true},
    {"app", "bundle_type", true},
    {"app", "shell_version", true},
    {"app", "supports_multiple_windows", true},
    {"app", "register_listener", true},
    {"app", "remove_listener", true},
    {"app", "show", false},
    {"app", "hide", false},
    {"app", "default_window_icon", false},
    {"app", "set_app_theme", false},
    {"app", "set_dock_visibility", false},
    {"app", "fetch_data_store_identifiers", false},
    {"app", "remove_data_store", false},
    // event
    {"event", "listen", true},
    {"event", "unlisten", true},
    {"event", "emit", true},
    {"event", "emit_to", true},
    // image
    {"image", "new", true},
    {"image", "from_bytes", true},
    {"image", "from_path", true},
    {"image", "rgba", true},
    {"image", "size", true},
    // menu
    {"menu", "new", true},
    {"menu", "create_default", true},
    {"menu", "append", true},
    {"menu", "prepend", true},
    {"menu", "insert", true},
    {"menu", "remove", true},
    {"menu", "remove_at", true},
    {"menu", "get", true},
    {"menu", "items", true},
    {"menu", "text", true},
    {"menu", "set_text", true},
    {"menu", "is_enabled", true},
    {"menu", "set_enabled", true},
    {"menu", "is_checked", true},
    {"menu", "set_checked", true},
    {"menu", "set_accelerator", true},
    {"menu", "set_icon", true},
    {"menu", "popup", true},
    {"menu", "set_as_app_menu", true},
    {"menu", "set_as_window_menu", true},
    {"menu", "set_as_windows_menu", true},
    {"menu", "set_as_help_menu", true},
    // path
    {"path", "resolve_directory", true},
    {"path", "resolve", true},
    {"path", "normalize", true},
    {"path", "join", true},
    {"path", "dirname", true},
    {"path", "extname", true},
    {"path", "basename", true},
    {"path", "is_absolute", true},
    // resources
    {"resources", "close", true},
    // tray
    {"tray", "new", true},
    {"tray", "get_by_id", true},
    {"tray", "remove_by_id", true},
    {"tray", "set_icon", true},
    {"tray", "set_icon_as_template", true},
    {"tray", "set_menu", true},
    {"tray", "set_show_menu_on_left_click", true},
    {"tray", "set_menu_on_left_click", true},
    {"tray", "set_tooltip", true},
    {"tray", "set_title", true},
    {"tray", "set_visible", true},
    {"tray", "set_temp_dir_path", true},
    // webview
    {"webview", "get_all_webviews", true},
    {"webview", "webview_position", true},
    {"webview", "webview_size", true},
    {"webview", "internal_toggle_devtools", true},
    {"webview", "create_webview", false},
    {"webview", "create_webview_window", false},
    {"webview", "webview_close", false},
    {"webview", "webview_show", false},
    {"webview", "webview_hide", false},
    {"webview", "set_webview_focus", false},
    {"webview", "set_webview_position", false},
    {"webview", "set_webview_size", false},
    {"webview", "set_webview_zoom", false},
    {"webview", "reparent", false},
    {"webview", "print", false},
    {"webview", "set_webview_background_color", false},
    {"webview", "set_webview_auto_resize", false},
    {"webview", "clear_all_browsing_data", false},
    // window: the read-only queries and the internal maximise toggle are granted; every
    // command that changes a window stays outside, so pages go through our own window commands.
    {"window", "get_all_windows", true},
    {"window", "scale_factor", true},
    {"window", "inner_position", true},
    {"window", "outer_position", true},
    {"window", "inner_size", true},
    {"window", "outer_size", true},
    {"window", "is_fullscreen", true},
    {"window", "is_minimized", true},
    {"window", "is_maximized", true},
    {"window", "is_focused", true},
    {"window", "is_decorated", true},
    {"window", "is_resizable", true},
    {"window", "is_maximizable", true},
    {"window", "is_minimizable", true},
    {"window", "is_closable", true},
    {"window", "is_visible", true},
    {"window", "is_enabled", true},
    {"window", "is_always_on_top", true},
    {"window", "title", true},
    {"window", "theme", true},
    {"window", "current_monitor", true},
    {"window", "primary_monitor", true},
    {"window", "monitor_from_point", true},
    {"window", "available_monitors", true},
    {"window", "cursor_position", true},
    {"window", "activity_name", true},
    {"window", "scene_identifier", true},
    {"window", "internal_toggle_maximize", true},
    {"window", "create", false},
    {"window", "close", false},
    {"window", "destroy", false},
    {"window", "show", false},
    {"window", "hide", false},
    {"window", "center", false},
    {"window", "set_position", false},
    {"window", "set_size", false},
    {"window", "set_min_size", false},
    {"window", "set_max_size", false},
    {"window", "set_size_constraints", false},
    {"window", "maximize", false},
    {"window", "unmaximize", false},
    {"window", "toggle_maximize", false},
    {"window", "minimize", false},
    {"window", "unminimize", false},
    {"window", "set_focus", false},
    {"window", "set_fullscreen", false},
    {"window", "set_simple_fullscreen", false},
    {"window", "set_decorations", false},
    {"window", "set_shadow", false},
    {"window", "set_effects", false},
    {"window", "set_always_on_top", false},
    {"window", "set_always_on_bottom", false},
    {"window", "set_title", false},
    {"window", "set_title_bar_style", false},
    {"window", "set_icon", false},
    {"window", "set_theme", false},
    {"window", "set_background_color", false},
    {"window", "set_badge_count", false},
    {"window", "set_badge_label", false},
    {"window", "set_overlay_icon", false},
    {"window", "set_progress_bar", false},
    {"window", "set_cursor_grab", false},
    {"window", "set_cursor_visible", false},
    {"window", "set_cursor_icon", false},
    {"window", "set_cursor_position", false},
    {"window", "set_ignore_cursor_events", false},
    {"window", "set_content_protected", false},
    {"window", "set_skip_taskbar", false},
    {"window", "set_visible_on_all_workspaces", false},
    {"window", "request_user_attention", false},
    {"window", "start_dragging", false},
    {"window", "start_resize_dragging", false},
    {"window", "set_enabled", false},
    {"window", "set_focusable", false},
    {"window", "set_closable", false},
    {"window", "set_maximizable", false},
    {"window", "set_minimizable", false},
    {"window", "set_resizable", false},
};

// The prefix of every stock command name a page sends.
inline constexpr std::string_view stock_command_prefix = "plugin:";

// "plugin:" + area + "|" + command, the name a page sends and the grant table's key.
std::string stock_command_name(std::string_view area, std::string_view command);
inline std::string stock_command_name(const StockCommand& c) {
  return stock_command_name(c.area, c.command);
}

}  // namespace vumak::context
