// Windows: one GTK window holding one webview, built from a WindowBuilder, found by label.
// Every operation may be called from any thread; the work itself runs on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vumak/shell/error.h"
#include "vumak/shell/icon.h"
#include "vumak/shell/monitor.h"
#include "vumak/shell/resources.h"

namespace vumak::shell {

class App;
class Window;
struct WindowCore;

// A script run at the start of every document of the webview, before the page's own.
struct InitScript {
  std::string source;
  bool main_frame_only = true;
};

// What a window loads first: a remote address, or a page of the local scheme.
struct WindowUrl {
  static WindowUrl external(std::string address) { return {std::move(address), false}; }
  static WindowUrl local(std::string path) { return {std::move(path), true}; }
  // The address handed to the webview.
  std::string address() const;

  std::string text;
  bool is_local = false;
};

struct WindowEvent {
  enum class Kind { FocusGained, FocusLost, Destroyed };
  Kind kind;
};

// Runs on the main thread.
using WindowEventHandler = std::function<void(const Window&, const WindowEvent&)>;

struct LogicalSize {
  double width = 0;
  double height = 0;
};

enum class Theme : std::uint8_t { Light, Dark };

class WindowBuilder {
 public:
  WindowBuilder(App& app, std::string label, WindowUrl url);

  WindowBuilder& title(std::string title);
  WindowBuilder& inner_size(double width, double height);
  WindowBuilder& min_inner_size(double width, double height);
  WindowBuilder& maximized(bool on);
  WindowBuilder& visible(bool on);
  WindowBuilder& focused(bool on);
  WindowBuilder& icon(RgbaImage icon);
  WindowBuilder& initialization_script(std::string source, bool main_frame_only = true);

  // Registers the label and creates the window on the main thread. Fails when the label is
  // taken or the webview data directory cannot be made.
  std::expected<Window, Error> build();

  struct Options {
    std::string label;
    WindowUrl url;
    std::string title;
    LogicalSize inner_size{800, 600};
    std::optional<LogicalSize> min_inner_size;
    bool maximized = false;
    bool visible = true;
    bool focused = true;
    std::optional<RgbaImage> icon;
    std::vector<InitScript> init_scripts;
  };

 private:
  App& app_;
  Options options_;
};

// A handle of a window; copies refer to the same window. Operations on a window that has
// been closed fail with ErrorKind::WindowClosed.
class Window {
 public:
  explicit Window(std::shared_ptr<WindowCore> core) : core_(std::move(core)) {}

  const std::string& label() const;
  // The webview's current address.
  std::expected<std::string, Error> url() const;
  std::expected<std::string, Error> title() const;
  // Sizes and positions in physical pixels as the window manager reports them: the inner
  // ones of the window's own area, the outer ones with the frame the window manager adds.
  std::expected<PhysicalSize, Error> inner_size() const;
  std::expected<PhysicalSize, Error> outer_size() const;
  std::expected<PhysicalPosition, Error> inner_position() const;
  std::expected<PhysicalPosition, Error> outer_position() const;
  std::expected<double, Error> scale_factor() const;
  // The monitor that holds most of the window; none before the window is shown.
  std::expected<std::optional<Monitor>, Error> current_monitor() const;
  // GTK's dark-theme preference.
  std::expected<Theme, Error> theme() const;

  std::expected<bool, Error> is_fullscreen() const;
  std::expected<bool, Error> is_minimized() const;
  std::expected<bool, Error> is_maximized() const;
  std::expected<bool, Error> is_focused() const;
  std::expected<bool, Error> is_decorated() const;
  std::expected<bool, Error> is_resizable() const;
  // GTK lets the window manager maximise exactly the resizable windows, and offers no way to
  // keep a window from being minimised.
  std::expected<bool, Error> is_maximizable() const;
  std::expected<bool, Error> is_minimizable() const;
  std::expected<bool, Error> is_closable() const;
  std::expected<bool, Error> is_visible() const;
  std::expected<bool, Error> is_enabled() const;
  std::expected<bool, Error> is_always_on_top() const;

  std::expected<void, Error> show() const;
  std::expected<void, Error> hide() const;
  // Raises the window and gives it the keyboard focus.
  std::expected<void, Error> set_focus() const;
  std::expected<void, Error> set_title(std::string title) const;
  std::expected<void, Error> maximize() const;
  std::expected<void, Error> unmaximize() const;
  std::expected<void, Error> set_fullscreen(bool on) const;
  std::expected<void, Error> set_decorations(bool on) const;
  std::expected<void, Error> set_size(LogicalSize size) const;
  std::expected<void, Error> center() const;
  std::expected<void, Error> close() const;

  // The webview inside the window: its place in the window's area and its size.
  std::expected<PhysicalPosition, Error> webview_position() const;
  std::expected<PhysicalSize, Error> webview_size() const;
  // WebKit's inspector of the webview.
  std::expected<bool, Error> is_devtools_open() const;
  std::expected<void, Error> open_devtools() const;
  std::expected<void, Error> close_devtools() const;

  // Runs `step` with the native webview on the main thread.
  std::expected<void, Error> with_webview(std::function<void(WebKitWebView*)> step) const;

  // The page's event handlers (the page API's ids) of the current document: an event sent to
  // the window reaches them until the document goes. The id answered names the registration.
  std::expected<std::uint64_t, Error> listen_page_event(std::string event,
                                                        std::uint64_t handler) const;
  std::expected<void, Error> unlisten_page_event(std::string event, std::uint64_t id) const;
  // What the current document holds by number.
  ResourceTable& resources() const;

  void on_event(WindowEventHandler handler) const;

  bool operator==(const Window& other) const { return core_ == other.core_; }

 private:
  std::shared_ptr<WindowCore> core_;
};

}  // namespace vumak::shell
