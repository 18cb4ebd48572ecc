// Windows: one GTK window holding one webview, built from a WindowBuilder, found by label.
// Every operation may be called from any thread; the work itself runs on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vumak/shell/error.h"
#include "vumak/shell/icon.h"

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
  std::expected<bool, Error> is_maximized() const;
  std::expected<bool, Error> is_visible() const;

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

  // Runs `step` with the native webview on the main thread.
  std::expected<void, Error> with_webview(std::function<void(WebKitWebView*)> step) const;

  void on_event(WindowEventHandler handler) const;

  bool operator==(const Window& other) const { return core_ == other.core_; }

 private:
  std::shared_ptr<WindowCore> core_;
};

}  // namespace vumak::shell
