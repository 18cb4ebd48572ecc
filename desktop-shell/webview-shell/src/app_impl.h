// Internals shared by the application and its windows.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vumak/shell/app.h"
#include "vumak/shell/channel.h"
#include "vumak/shell/gobject.h"
#include "vumak/shell/main_thread.h"
#include "vumak/url/url.h"

namespace vumak::shell {

struct App::Impl {
  AppConfig config;
  SetupHook setup;
  InvokeHandler invoke_handler;
  App* owner = nullptr;

  GObjectPtr<GtkApplication> gtk_app;
  SignalConnection activate;  // declared after gtk_app: disconnected before it is released
  bool setup_done = false;
  std::optional<Error> setup_error;
  // Cleared when the application goes, for work posted to the main thread that outlives it.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  // Ended when the event loop returns; what waits for the main thread then stops waiting.
  std::shared_ptr<MainLoopLife> loop = std::make_shared<MainLoopLife>();
  std::atomic<bool> exit_requested{false};
  std::atomic<int> exit_code{0};

  // Windows by label; a null entry holds a label while its window is being created.
  mutable std::mutex windows_mutex;
  std::map<std::string, std::shared_ptr<WindowCore>, std::less<>> windows;
  std::uint64_t windows_made = 0;  // under windows_mutex: the next window's place in the order

  // Held while the admission policy decides one call.
  std::mutex admission_mutex;

  // Main thread only: the one website data manager and web context of the process.
  GObjectPtr<WebKitWebsiteDataManager> data_manager;
  GObjectPtr<WebKitWebContext> web_context;
  GObjectPtr<GdkPixbuf> default_icon;

  std::expected<WebKitWebContext*, Error> ensure_web_context();
  GdkPixbuf* default_window_icon();

  // Main thread: sends an event to the listeners of every window, or of the windows labelled
  // `target` when there is one.
  void deliver_event(const std::string* target, std::string_view event, const Json& payload);
  // `payload_json` is JSON text made by the shell or the program, never by a page.
  void deliver_event_text(const std::string* target, std::string_view event,
                          std::string_view payload_json);
};

// A reply that must never be answered (a call without this run's key): held until its
// document goes, since releasing it would answer the page.
struct HeldReply {
  explicit HeldReply(WebKitScriptMessageReply* r) : reply(webkit_script_message_reply_ref(r)) {}
  HeldReply(HeldReply&& other) noexcept : reply(std::exchange(other.reply, nullptr)) {}
  HeldReply(const HeldReply&) = delete;
  HeldReply& operator=(const HeldReply&) = delete;
  HeldReply& operator=(HeldReply&&) = delete;
  ~HeldReply() {
    if (reply != nullptr) webkit_script_message_reply_unref(reply);
  }
  WebKitScriptMessageReply* reply;
};

// Calls of one document that lacked this run's key.
struct KeylessCalls {
  std::size_t count = 0;
  std::int64_t line_at = 0;  // when the last line went to standard error (monotonic, us)
  std::vector<HeldReply> held;
};
// Replies held unanswered per document.
inline constexpr std::size_t max_held_replies = 256;

// A handler that a page registered for an event.
struct PageListener {
  std::uint64_t event_id;
  std::string event;
  std::uint64_t handler;
};

struct WindowCore : std::enable_shared_from_this<WindowCore> {
  App::Impl* app = nullptr;
  std::shared_ptr<MainLoopLife> loop;  // the application's, which a handle may outlive
  std::string label;
  std::uint64_t created = 0;  // place in the order of creation
  GObjectPtr<GtkWindow> window;
  GObjectPtr<WebKitWebView> webview;
  GObjectPtr<WebKitUserContentManager> content;
  SignalConnection on_destroy;
  SignalConnection on_active;
  SignalConnection on_invoke;
  SignalConnection on_load;
  SignalConnection on_configure;
  // Main thread only.
  std::vector<WindowEventHandler> handlers;
  // The minimum size hint, and the size last asked for until a configure event reports it:
  // the window manager answers a resize later, so centring right after one uses this.
  std::optional<std::pair<int, int>> min_size;
  std::optional<std::pair<int, int>> requested_size;
  // Set on the main thread; read there, and by a caller on another thread once the loop has
  // ended, to tell a closed window apart.
  std::atomic<bool> alive{true};
  bool active = false;

  // The document that runs in the top frame (main thread only): cleared when a load commits,
  // set when the new document's channel script announces itself, so that a call is judged by
  // the document that made it and a call of a document that has gone is refused.
  std::shared_ptr<const PageDocument> document;
  std::string document_token;  // the announced document's own random token
  // Per document: the page's event handlers and the calls that lacked the key.
  std::vector<PageListener> listeners;
  std::uint64_t next_event_id = 1;
  KeylessCalls keyless;
  ResourceTable resources;
};

// The invoke channel of one window: its script message handler and the document tracking.
void connect_channel(WindowCore& core);
void disconnect_channel(WindowCore& core);
// The shell's own scripts, first in every webview: the channel script that carries the key.
std::vector<InitScript> internal_scripts(const AppConfig& config);

std::expected<Window, Error> create_window(App::Impl& app, WindowBuilder::Options options);

}  // namespace vumak::shell
