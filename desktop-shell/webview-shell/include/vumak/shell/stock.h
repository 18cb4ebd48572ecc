// The stock command areas: the shell's built-in commands that pages call as "plugin:" + area +
// "|" + command. One table, one row a command: its area, its name, whether the area's "default"
// permission set holds it, and the function that answers it. The table is the one place where
// these names are spelled; the application's permission manifests are made from it. This
// header needs neither GTK nor WebKit, so that a layer without them can read the names.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace vumak::shell {

struct Invoke;

// A command's answer, as the invoke channel's Answer.
using StockAnswer = std::expected<nlohmann::json, std::string>;
// Runs on the main thread and answers before it returns.
using StockHandler = StockAnswer (*)(Invoke& call);

struct StockRow {
  std::string_view area;
  std::string_view command;  // snake_case
  bool in_default_set;
  // Null for a command that the area lists but this shell does not serve; such commands lie
  // outside the default sets, so no grant ever admits them.
  StockHandler handler;
};

// The prefix of every stock command name a page sends.
inline constexpr std::string_view stock_command_prefix = "plugin:";

// The areas in the byte order of their names.
inline constexpr std::array<std::string_view, 9> stock_areas = {
    "app", "event", "image", "menu", "path", "resources", "tray", "webview", "window",
};

// The order in which the areas' default sets are joined into the "core" default set.
inline constexpr std::array<std::string_view, 9> core_default_set_order = {
    "path", "event", "window", "webview", "app", "image", "resources", "menu", "tray",
};

namespace stock {

// The bodies, one file an area under src/stock/.
namespace app {
StockAnswer name(Invoke&);
StockAnswer version(Invoke&);
StockAnswer identifier(Invoke&);
StockAnswer bundle_type(Invoke&);
StockAnswer shell_version(Invoke&);
StockAnswer supports_multiple_windows(Invoke&);
StockAnswer register_listener(Invoke&);
StockAnswer remove_listener(Invoke&);
}  // namespace app

namespace event {
StockAnswer listen(Invoke&);
StockAnswer unlisten(Invoke&);
StockAnswer emit(Invoke&);
StockAnswer emit_to(Invoke&);
}  // namespace event

namespace image {
StockAnswer create(Invoke&);
StockAnswer from_bytes(Invoke&);
StockAnswer from_path(Invoke&);
StockAnswer rgba(Invoke&);
StockAnswer size(Invoke&);
}  // namespace image

namespace menu {
StockAnswer create(Invoke&);
StockAnswer create_default(Invoke&);
StockAnswer append(Invoke&);
StockAnswer prepend(Invoke&);
StockAnswer insert(Invoke&);
StockAnswer remove(Invoke&);
StockAnswer remove_at(Invoke&);
StockAnswer get(Invoke&);
StockAnswer items(Invoke&);
StockAnswer text(Invoke&);
StockAnswer set_text(Invoke&);
StockAnswer is_enabled(Invoke&);
StockAnswer set_enabled(Invoke&);
StockAnswer is_checked(Invoke&);
StockAnswer set_checked(Invoke&);
StockAnswer set_accelerator(Invoke&);
StockAnswer set_icon(Invoke&);
StockAnswer popup(Invoke&);
StockAnswer set_as_app_menu(Invoke&);
StockAnswer set_as_window_menu(Invoke&);
StockAnswer set_as_windows_menu(Invoke&);
StockAnswer set_as_help_menu(Invoke&);
}  // namespace menu

namespace path {
StockAnswer resolve_directory(Invoke&);
StockAnswer resolve(Invoke&);
StockAnswer normalize(Invoke&);
StockAnswer join(Invoke&);
StockAnswer dirname(Invoke&);
StockAnswer extname(Invoke&);
StockAnswer basename(Invoke&);
StockAnswer is_absolute(Invoke&);
}  // namespace path

namespace resources {
StockAnswer close(Invoke&);
}  // namespace resources

namespace tray {
StockAnswer create(Invoke&);
StockAnswer get_by_id(Invoke&);
StockAnswer remove_by_id(Invoke&);
StockAnswer set_icon(Invoke&);
StockAnswer set_icon_as_template(Invoke&);
StockAnswer set_menu(Invoke&);
StockAnswer set_show_menu_on_left_click(Invoke&);
StockAnswer set_menu_on_left_click(Invoke&);
StockAnswer set_tooltip(Invoke&);
StockAnswer set_title(Invoke&);
StockAnswer set_visible(Invoke&);
StockAnswer set_temp_dir_path(Invoke&);
}  // namespace tray

namespace webview {
StockAnswer get_all_webviews(Invoke&);
StockAnswer webview_position(Invoke&);
StockAnswer webview_size(Invoke&);
StockAnswer internal_toggle_devtools(Invoke&);
}  // namespace webview

namespace window {
StockAnswer get_all_windows(Invoke&);
StockAnswer scale_factor(Invoke&);
StockAnswer inner_position(Invoke&);
StockAnswer outer_position(Invoke&);
StockAnswer inner_size(Invoke&);
StockAnswer outer_size(Invoke&);
StockAnswer is_fullscreen(Invoke&);
StockAnswer is_minimized(Invoke&);
StockAnswer is_maximized(Invoke&);
StockAnswer is_focused(Invoke&);
StockAnswer is_decorated(Invoke&);
StockAnswer is_resizable(Invoke&);
StockAnswer is_maximizable(Invoke&);
StockAnswer is_minimizable(Invoke&);
StockAnswer is_closable(Invoke&);
StockAnswer is_visible(Invoke&);
StockAnswer is_enabled(Invoke&);
StockAnswer is_always_on_top(Invoke&);
StockAnswer title(Invoke&);
StockAnswer theme(Invoke&);
StockAnswer current_monitor(Invoke&);
StockAnswer primary_monitor(Invoke&);
StockAnswer monitor_from_point(Invoke&);
StockAnswer available_monitors(Invoke&);
StockAnswer cursor_position(Invoke&);
StockAnswer activity_name(Invoke&);
StockAnswer scene_identifier(Invoke&);
StockAnswer internal_toggle_maximize(Invoke&);
}  // namespace window

}  // namespace stock

// Grouped by area in `stock_areas` order; within an area the default set's commands first, in
// the order the set stores them.
inline constexpr StockRow stock_table[] = {
    // app
    {"app", "name", true, stock::app::name},
    {"app", "version", true, stock::app::version},
    {"app", "identifier", true, stock::app::identifier},
    {"app", "bundle_type", true, stock::app::bundle_type},
    {"app", "shell_version", true, stock::app::shell_version},
    {"app", "supports_multiple_windows", true, stock::app::supports_multiple_windows},
    {"app", "register_listener", true, stock::app::register_listener},
    {"app", "remove_listener", true, stock::app::remove_listener},
    {"app", "show", false, nullptr},
    {"app", "hide", false, nullptr},
    {"app", "default_window_icon", false, nullptr},
    {"app", "set_app_theme", false, nullptr},
    {"app", "set_dock_visibility", false, nullptr},
    {"app", "fetch_data_store_identifiers", false, nullptr},
    {"app", "remove_data_store", false, nullptr},
    // event
    {"event", "listen", true, stock::event::listen},
    {"event", "unlisten", true, stock::event::unlisten},
    {"event", "emit", true, stock::event::emit},
    {"event", "emit_to", true, stock::event::emit_to},
    // image
    {"image", "new", true, stock::image::create},
    {"image", "from_bytes", true, stock::image::from_bytes},
    {"image", "from_path", true, stock::image::from_path},
    {"image", "rgba", true, stock::image::rgba},
    {"image", "size", true, stock::image::size},
    // menu
    {"menu", "new", true, stock::menu::create},
    {"menu", "create_default", true, stock::menu::create_default},
    {"menu", "append", true, stock::menu::append},
    {"menu", "prepend", true, stock::menu::prepend},
    {"menu", "insert", true, stock::menu::insert},
    {"menu", "remove", true, stock::menu::remove},
    {"menu", "remove_at", true, stock::menu::remove_at},
    {"menu", "get", true, stock::menu::get},
    {"menu", "items", true, stock::menu::items},
    {"menu", "text", true, stock::menu::text},
    {"menu", "set_text", true, stock::menu::set_text},
    {"menu", "is_enabled", true, stock::menu::is_enabled},
    {"menu", "set_enabled", true, stock::menu::set_enabled},
    {"menu", "is_checked", true, stock::menu::is_checked},
    {"menu", "set_checked", true, stock::menu::set_checked},
    {"menu", "set_accelerator", true, stock::menu::set_accelerator},
    {"menu", "set_icon", true, stock::menu::set_icon},
    {"menu", "popup", true, stock::menu::popup},
    {"menu", "set_as_app_menu", true, stock::menu::set_as_app_menu},
    {"menu", "set_as_window_menu", true, stock::menu::set_as_window_menu},
    {"menu", "set_as_windows_menu", true, stock::menu::set_as_windows_menu},
    {"menu", "set_as_help_menu", true, stock::menu::set_as_help_menu},
    // path
    {"path", "resolve_directory", true, stock::path::resolve_directory},
    {"path", "resolve", true, stock::path::resolve},
    {"path", "normalize", true, stock::path::normalize},
    {"path", "join", true, stock::path::join},
    {"path", "dirname", true, stock::path::dirname},
    {"path", "extname", true, stock::path::extname},
    {"path", "basename", true, stock::path::basename},
    {"path", "is_absolute", true, stock::path::is_absolute},
    // resources
    {"resources", "close", true, stock::resources::close},
    // tray
    {"tray", "new", true, stock::tray::create},
    {"tray", "get_by_id", true, stock::tray::get_by_id},
    {"tray", "remove_by_id", true, stock::tray::remove_by_id},
    {"tray", "set_icon", true, stock::tray::set_icon},
    {"tray", "set_icon_as_template", true, stock::tray::set_icon_as_template},
    {"tray", "set_menu", true, stock::tray::set_menu},
    {"tray", "set_show_menu_on_left_click", true, stock::tray::set_show_menu_on_left_click},
    {"tray", "set_menu_on_left_click", true, stock::tray::set_menu_on_left_click},
    {"tray", "set_tooltip", true, stock::tray::set_tooltip},
    {"tray", "set_title", true, stock::tray::set_title},
    {"tray", "set_visible", true, stock::tray::set_visible},
    {"tray", "set_temp_dir_path", true, stock::tray::set_temp_dir_path},
    // webview
    {"webview", "get_all_webviews", true, stock::webview::get_all_webviews},
    {"webview", "webview_position", true, stock::webview::webview_position},
    {"webview", "webview_size", true, stock::webview::webview_size},
    {"webview", "internal_toggle_devtools", true, stock::webview::internal_toggle_devtools},
    {"webview", "create_webview", false, nullptr},
    {"webview", "create_webview_window", false, nullptr},
    {"webview", "webview_close", false, nullptr},
    {"webview", "webview_show", false, nullptr},
    {"webview", "webview_hide", false, nullptr},
    {"webview", "set_webview_focus", false, nullptr},
    {"webview", "set_webview_position", false, nullptr},
    {"webview", "set_webview_size", false, nullptr},
    {"webview", "set_webview_zoom", false, nullptr},
    {"webview", "reparent", false, nullptr},
    {"webview", "print", false, nullptr},
    {"webview", "set_webview_background_color", false, nullptr},
    {"webview", "set_webview_auto_resize", false, nullptr},
    {"webview", "clear_all_browsing_data", false, nullptr},
    // window: the read-only queries and the internal maximise toggle are in the default set;
    // the commands that change a window are not.
    {"window", "get_all_windows", true, stock::window::get_all_windows},
    {"window", "scale_factor", true, stock::window::scale_factor},
    {"window", "inner_position", true, stock::window::inner_position},
    {"window", "outer_position", true, stock::window::outer_position},
    {"window", "inner_size", true, stock::window::inner_size},
    {"window", "outer_size", true, stock::window::outer_size},
    {"window", "is_fullscreen", true, stock::window::is_fullscreen},
    {"window", "is_minimized", true, stock::window::is_minimized},
    {"window", "is_maximized", true, stock::window::is_maximized},
    {"window", "is_focused", true, stock::window::is_focused},
    {"window", "is_decorated", true, stock::window::is_decorated},
    {"window", "is_resizable", true, stock::window::is_resizable},
    {"window", "is_maximizable", true, stock::window::is_maximizable},
    {"window", "is_minimizable", true, stock::window::is_minimizable},
    {"window", "is_closable", true, stock::window::is_closable},
    {"window", "is_visible", true, stock::window::is_visible},
    {"window", "is_enabled", true, stock::window::is_enabled},
    {"window", "is_always_on_top", true, stock::window::is_always_on_top},
    {"window", "title", true, stock::window::title},
    {"window", "theme", true, stock::window::theme},
    {"window", "current_monitor", true, stock::window::current_monitor},
    {"window", "primary_monitor", true, stock::window::primary_monitor},
    {"window", "monitor_from_point", true, stock::window::monitor_from_point},
    {"window", "available_monitors", true, stock::window::available_monitors},
    {"window", "cursor_position", true, stock::window::cursor_position},
    {"window", "activity_name", true, stock::window::activity_name},
    {"window", "scene_identifier", true, stock::window::scene_identifier},
    {"window", "internal_toggle_maximize", true, stock::window::internal_toggle_maximize},
    {"window", "create", false, nullptr},
    {"window", "close", false, nullptr},
    {"window", "destroy", false, nullptr},
    {"window", "show", false, nullptr},
    {"window", "hide", false, nullptr},
    {"window", "center", false, nullptr},
    {"window", "set_position", false, nullptr},
    {"window", "set_size", false, nullptr},
    {"window", "set_min_size", false, nullptr},
    {"window", "set_max_size", false, nullptr},
    {"window", "set_size_constraints", false, nullptr},
    {"window", "maximize", false, nullptr},
    {"window", "unmaximize", false, nullptr},
    {"window", "toggle_maximize", false, nullptr},
    {"window", "minimize", false, nullptr},
    {"window", "unminimize", false, nullptr},
    {"window", "set_focus", false, nullptr},
    {"window", "set_fullscreen", false, nullptr},
    {"window", "set_simple_fullscreen", false, nullptr},
    {"window", "set_decorations", false, nullptr},
    {"window", "set_shadow", false, nullptr},
    {"window", "set_effects", false, nullptr},
    {"window", "set_always_on_top", false, nullptr},
    {"window", "set_always_on_bottom", false, nullptr},
    {"window", "set_title", false, nullptr},
    {"window", "set_title_bar_style", false, nullptr},
    {"window", "set_icon", false, nullptr},
    {"window", "set_theme", false, nullptr},
    {"window", "set_background_color", false, nullptr},
    {"window", "set_badge_count", false, nullptr},
    {"window", "set_badge_label", false, nullptr},
    {"window", "set_overlay_icon", false, nullptr},
    {"window", "set_progress_bar", false, nullptr},
    {"window", "set_cursor_grab", false, nullptr},
    {"window", "set_cursor_visible", false, nullptr},
    {"window", "set_cursor_icon", false, nullptr},
    {"window", "set_cursor_position", false, nullptr},
    {"window", "set_ignore_cursor_events", false, nullptr},
    {"window", "set_content_protected", false, nullptr},
    {"window", "set_skip_taskbar", false, nullptr},
    {"window", "set_visible_on_all_workspaces", false, nullptr},
    {"window", "request_user_attention", false, nullptr},
    {"window", "start_dragging", false, nullptr},
    {"window", "start_resize_dragging", false, nullptr},
    {"window", "set_enabled", false, nullptr},
    {"window", "set_focusable", false, nullptr},
    {"window", "set_closable", false, nullptr},
    {"window", "set_maximizable", false, nullptr},
    {"window", "set_minimizable", false, nullptr},
    {"window", "set_resizable", false, nullptr},
};

// The names alone, for code that must not pull in the bodies: reading the table only at
// compile time keeps the handlers out of a program that links no shell.
struct StockName {
  std::string_view area;
  std::string_view command;
  bool in_default_set;
};
inline constexpr auto stock_names = [] {
  std::array<StockName, std::size(stock_table)> names{};
  for (std::size_t i = 0; i < names.size(); ++i)
    names[i] = {stock_table[i].area, stock_table[i].command, stock_table[i].in_default_set};
  return names;
}();

// The row of `command` in `area`; null when the area knows no such command.
const StockRow* find_stock_command(std::string_view area, std::string_view command);

// Answers a page's call of a stock command on the main thread: its row's body, or
// "Command <command> not found".
void run_stock_command(std::string_view area, std::string_view command, Invoke& call);

// "plugin:" + area + "|" + command, the name a page sends.
inline std::string stock_command_name(std::string_view area, std::string_view command) {
  std::string name;
  name.reserve(stock_command_prefix.size() + area.size() + 1 + command.size());
  name.append(stock_command_prefix).append(area).append(1, '|').append(command);
  return name;
}

}  // namespace vumak::shell
