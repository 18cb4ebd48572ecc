// The webview area: the webviews, where each sits in its window, and WebKit's inspector.
#include "area.h"

namespace vumak::shell::stock::webview {
namespace {

std::expected<Window, std::string> target(const Invoke& call) {
  return target_window(call, "webview");
}

}  // namespace

// One webview a window: a webview's label is its window's.
StockAnswer get_all_webviews(Invoke& call) {
  Json all = Json::array();
  if (call.app != nullptr)
    for (const Window& w : call.app->windows())
      all.push_back({{"label", w.label()}, {"window_label", w.label()}});
  return all;
}

StockAnswer webview_position(Invoke& call) {
  auto window = target(call);
  if (!window) return std::unexpected(window.error());
  return answer(window->webview_position(), position_json);
}

StockAnswer webview_size(Invoke& call) {
  auto window = target(call);
  if (!window) return std::unexpected(window.error());
  return answer(window->webview_size(), size_json);
}

StockAnswer internal_toggle_devtools(Invoke& call) {
  auto window = target(call);
  if (!window) return std::unexpected(window.error());
  auto open = window->is_devtools_open();
  if (!open) return std::unexpected(open.error().message);
  return answer(*open ? window->close_devtools() : window->open_devtools());
}

}  // namespace vumak::shell::stock::webview
