// The window area: what pages may read of a window, and the maximise toggle.
#include "area.h"

namespace vumak::shell::stock::window {
namespace {

// A query of the window the call names.
template <class Query, class ToJson>
StockAnswer query(const Invoke& call, Query read, ToJson to_json) {
  // Each query fails in the same way if the call names no window, before anything is read from it.
  auto window = target_window(call);
  if (!window) return std::unexpected(window.error());
  // The query is a pointer to a Window method, called here on the window that was found; answer
  // then turns its result into the page's reply by way of to_json.
  return answer(((*window).*read)(), to_json);
}

// For values that Json can be built from directly, such as booleans, numbers and text. Positions,
// sizes, monitors and the theme need the overload above with a converter.
template <class Query>
StockAnswer query(const Invoke& call, Query read) {
  return query(call, read, [](auto value) { return Json(value); });
}

}  // namespace

// Without an application the answer is an empty array, not an error.
StockAnswer get_all_windows(Invoke& call) {
  Json labels = Json::array();
  if (call.app != nullptr)
    for (const Window& w : call.app->windows()) labels.push_back(w.label());
  return labels;
}

StockAnswer scale_factor(Invoke& call) { return query(call, &Window::scale_factor); }
StockAnswer inner_position(Invoke& call) {
  return query(call, &Window::inner_position, position_json);
}
StockAnswer outer_position(Invoke& call) {
  return query(call, &Window::outer_position, position_json);
}
StockAnswer inner_size(Invoke& call) { return query(call, &Window::inner_size, size_json); }
StockAnswer outer_size(Invoke& call) { return query(call, &Window::outer_size, size_json); }

StockAnswer is_fullscreen(Invoke& call) { return query(call, &Window::is_fullscreen); }
StockAnswer is_minimized(Invoke& call) { return query(call, &Window::is_minimized); }
StockAnswer is_maximized(Invoke& call) { return query(call, &Window::is_maximized); }
StockAnswer is_focused(Invoke& call) { return query(call, &Window::is_focused); }
StockAnswer is_decorated(Invoke& call) { return query(call, &Window::is_decorated); }
StockAnswer is_resizable(Invoke& call) { return query(call, &Window::is_resizable); }
StockAnswer is_maximizable(Invoke& call) { return query(call, &Window::is_maximizable); }
StockAnswer is_minimizable(Invoke& call) { return query(call, &Window::is_minimizable); }
StockAnswer is_closable(Invoke& call) { return query(call, &Window::is_closable); }
StockAnswer is_visible(Invoke& call) { return query(call, &Window::is_visible); }
StockAnswer is_enabled(Invoke& call) { return query(call, &Window::is_enabled); }
StockAnswer is_always_on_top(Invoke& call) { return query(call, &Window::is_always_on_top); }

StockAnswer title(Invoke& call) { return query(call, &Window::title); }

StockAnswer theme(Invoke& call) {
  // Any theme other than Dark is reported as "light".
  return query(call, &Window::theme,
               [](Theme theme) { return Json(theme == Theme::Dark ? "dark" : "light"); });
}

StockAnswer current_monitor(Invoke& call) {
  // The result may hold no monitor; the empty optional is handed to monitor_json like a filled
  // one.
  return query(call, &Window::current_monitor,
               [](const std::optional<Monitor>& m) { return monitor_json(m); });
}

StockAnswer primary_monitor(Invoke& call) {
  // The window matters only as far as its label must name one.
  if (auto window = target_window(call); !window) return std::unexpected(window.error());
  // The qualifier is needed: in this namespace the bare name means the command itself, not the
  // shell's function. The same goes for the other monitor and cursor commands below.
  return answer(shell::primary_monitor(),
                [](const std::optional<Monitor>& m) { return monitor_json(m); });
}

// Both coordinates are required, and x is checked first, so a call that lacks both is told about
// x.
StockAnswer monitor_from_point(Invoke& call) {
  const Args args(call);
  auto x = args.required_f64("x");
  if (!x) return std::unexpected(x.error());
  auto y = args.required_f64("y");
  if (!y) return std::unexpected(y.error());
  return answer(shell::monitor_from_point(*x, *y),
                [](const std::optional<Monitor>& m) { return monitor_json(m); });
}

// Looks at no argument and needs no window, so it also answers calls that name none. No monitors
// give an empty array.
StockAnswer available_monitors(Invoke&) {
  return answer(shell::available_monitors(), [](const std::vector<Monitor>& all) {
    Json list = Json::array();
    for (const Monitor& m : all) list.push_back(monitor_json(m));
    return list;
  });
}

StockAnswer cursor_position(Invoke&) { return answer(shell::cursor_position(), position_json); }

// Hosts of other platforms; X11 and Wayland have none.
StockAnswer activity_name(Invoke& call) {
  // The answer is null in any case, but a call whose window cannot be found is still refused.
  if (auto window = target_window(call); !window) return std::unexpected(window.error());
  return Json(nullptr);
}
StockAnswer scene_identifier(Invoke& call) { return activity_name(call); }

StockAnswer internal_toggle_maximize(Invoke& call) {
  auto window = target_window(call);
  if (!window) return std::unexpected(window.error());
  // The state is read afresh at each call. If that fails, the window is left as it is and the page
  // gets the error; otherwise true leads to unmaximize and false to maximize.
  auto maximized = window->is_maximized();
  if (!maximized) return std::unexpected(maximized.error().message);
  return answer(*maximized ? window->unmaximize() : window->maximize());
}

}  // namespace vumak::shell::stock::window
