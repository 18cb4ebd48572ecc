// The application: a GTK application whose event loop runs on the main thread, the managed
// state, the registry of windows by label, and the webview environment they share.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vumak/shell/admission.h"
#include "vumak/shell/channel.h"
#include "vumak/shell/error.h"
#include "vumak/shell/icon.h"
#include "vumak/shell/local_scheme.h"
#include "vumak/shell/state.h"
#include "vumak/shell/window.h"

namespace vumak::shell {

// This webview shell's own version, as the stock shell-version query answers it.
inline constexpr std::string_view shell_version = "1.0.0";

struct AppConfig {
  // Names the webview data directory; also the GTK application id when use_application_id
  // is set. Without an id instances never hand over to each other and run side by side.
  std::string identifier;
  bool use_application_id = false;
  // Given to every window whose builder sets no icon of its own.
  std::optional<RgbaImage> default_window_icon;
  // Injected into the top frame of every webview after the shell's own scripts and before
  // the window's init scripts.
  std::vector<std::string> page_api_scripts;
  // The local scheme's assets.
  AssetLookup assets;
  // This run's key; the invoke channel carries it into pages and checks it on every call.
  // Without one no page can call anything.
  std::string invoke_key;
  // Decides every page call that carries the key; without a policy every call is refused.
  AdmissionPolicy admission;
  // What the stock application queries answer (the identifier is the one above).
  std::string product_name;
  std::string version;
};

class App;

// Runs once on the main thread before the first window exists; an error ends the run.
using SetupHook = std::function<std::expected<void, std::string>(App&)>;

class App {
 public:
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the event loop on the calling (main) thread and gives its exit code: the code of
  // an exit request, else 0 once the last window has closed. Fails when the setup hook did.
  std::expected<int, Error> run();

  // Ends the event loop with `code`; any thread.
  void exit(int code);

  ManagedState& state() { return state_; }
  template <class T>
  bool manage(T value) {
    return state_.manage(std::move(value));
  }
  template <class T, class... Args>
  bool emplace_state(Args&&... args) {
    return state_.emplace<T>(std::forward<Args>(args)...);
  }
  template <class T>
  T* try_state() const {
    return state_.try_get<T>();
  }

  WindowBuilder window_builder(std::string label, WindowUrl url) {
    return WindowBuilder(*this, std::move(label), std::move(url));
  }
  // Any thread.
  std::optional<Window> get_window(std::string_view label) const;
  std::vector<Window> windows() const;

  const AppConfig& config() const;

  // Sends an event to the pages of every window, or of the windows labelled `label`; any
  // thread. The payload is JSON; invalid event names are dropped.
  void emit(std::string event, Json payload);
  void emit_to(std::string label, std::string event, Json payload);
  // Like emit, with the payload already written as JSON text, for payloads whose member order
  // is part of their format (Json orders members by name).
  void emit_json_text(std::string event, std::string payload_json);

  struct Impl;

 private:
  friend class AppBuilder;
  friend class WindowBuilder;
  explicit App(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
  ManagedState state_;
};

class AppBuilder {
 public:
  explicit AppBuilder(AppConfig config) : config_(std::move(config)) {}
  AppBuilder& setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
  }
  // The command dispatcher that admitted own (not "plugin:") commands go to.
  AppBuilder& invoke_handler(InvokeHandler handler) {
    invoke_handler_ = std::move(handler);
    return *this;
  }
  // On the main thread. Fails when GTK cannot start (no display).
  std::expected<std::unique_ptr<App>, Error> build();

 private:
  AppConfig config_;
  SetupHook setup_;
  InvokeHandler invoke_handler_;
};

}  // namespace vumak::shell
