// Internals shared by the application and its windows.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "vumak/shell/app.h"
#include "vumak/shell/gobject.h"

namespace vumak::shell {

struct App::Impl {
  AppConfig config;
  SetupHook setup;
  App* owner = nullptr;

  GObjectPtr<GtkApplication> gtk_app;
  SignalConnection activate;  // declared after gtk_app: disconnected before it is released
  bool setup_done = false;
  std::optional<Error> setup_error;
  std::atomic<bool> exit_requested{false};
  std::atomic<int> exit_code{0};

  // Windows by label; a null entry holds a label while its window is being created.
  mutable std::mutex windows_mutex;
  std::map<std::string, std::shared_ptr<WindowCore>, std::less<>> windows;

  // The invoke channel's admission (the access tables and the command dispatcher), the
  // events sent to pages and the task pools for asynchronous commands join here.

  // Main thread only: the one website data manager and web context of the process.
  GObjectPtr<WebKitWebsiteDataManager> data_manager;
  GObjectPtr<WebKitWebContext> web_context;
  GObjectPtr<GdkPixbuf> default_icon;

  std::expected<WebKitWebContext*, Error> ensure_web_context();
  GdkPixbuf* default_window_icon();
};

struct WindowCore : std::enable_shared_from_this<WindowCore> {
  App::Impl* app = nullptr;
  std::string label;
  GObjectPtr<GtkWindow> window;
  GObjectPtr<WebKitWebView> webview;
  SignalConnection on_destroy;
  SignalConnection on_active;
  // Main thread only.
  std::vector<WindowEventHandler> handlers;
  bool alive = true;
  bool active = false;
};

std::expected<Window, Error> create_window(App::Impl& app, WindowBuilder::Options options);

}  // namespace vumak::shell
