#include "vumak/shell/app.h"

#include <algorithm>

#include "app_impl.h"
#include "vumak/shell/events.h"
#include "vumak/shell/main_thread.h"

namespace vumak::shell {
namespace {

void on_activate(GApplication* application, gpointer data) {
  auto& impl = *static_cast<App::Impl*>(data);
  if (impl.setup_done) return;
  impl.setup_done = true;
  if (!impl.setup) return;
  if (auto done = impl.setup(*impl.owner); !done) {
    impl.setup_error = Error{ErrorKind::Setup, done.error()};
    g_application_quit(application);
  }
}

}  // namespace

App::App(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { impl_->owner = this; }

App::~App() {
  *impl_->alive = false;
  std::vector<std::shared_ptr<WindowCore>> open;
  {
    std::lock_guard lock(impl_->windows_mutex);
    for (const auto& [label, core] : impl_->windows) {
      if (core) open.push_back(core);
    }
  }
  for (const auto& core : open) {
    if (core->alive) gtk_widget_destroy(GTK_WIDGET(core->window.get()));
  }
}

std::expected<int, Error> App::run() {
  // The program reads its own command line; GApplication would refuse a URL as a file to open.
  const int status = g_application_run(G_APPLICATION(impl_->gtk_app.get()), 0, nullptr);
  impl_->loop->end();
  if (impl_->setup_error) return std::unexpected(*impl_->setup_error);
  if (impl_->exit_requested.load()) return impl_->exit_code.load();
  return status;
}

void App::exit(int code) {
  impl_->exit_code.store(code);
  impl_->exit_requested.store(true);
  post_to_main([app = impl_->gtk_app.get()] { g_application_quit(G_APPLICATION(app)); });
}

std::optional<Window> App::get_window(std::string_view label) const {
  std::lock_guard lock(impl_->windows_mutex);
  auto it = impl_->windows.find(label);
  if (it == impl_->windows.end() || !it->second) return std::nullopt;
  return Window(it->second);
}

std::vector<Window> App::windows() const {
  std::vector<std::shared_ptr<WindowCore>> cores;
  {
    std::lock_guard lock(impl_->windows_mutex);
    for (const auto& [label, core] : impl_->windows) {
      if (core) cores.push_back(core);
    }
  }
  std::ranges::sort(cores, {}, &WindowCore::created);
  return {cores.begin(), cores.end()};
}

const AppConfig& App::config() const { return impl_->config; }

void App::emit(std::string event, Json payload) {
  if (!is_valid_event_name(event)) return;
  post_to_main([impl = impl_.get(), alive = impl_->alive, event = std::move(event),
                payload = std::move(payload)] {
    if (*alive) impl->deliver_event(nullptr, event, payload);
  });
}

void App::emit_to(std::string label, std::string event, Json payload) {
  if (!is_valid_event_name(event)) return;
  post_to_main([impl = impl_.get(), alive = impl_->alive, label = std::move(label),
                event = std::move(event), payload = std::move(payload)] {
    if (*alive) impl->deliver_event(&label, event, payload);
  });
}

void App::emit_json_text(std::string event, std::string payload_json) {
  if (!is_valid_event_name(event)) return;
  post_to_main([impl = impl_.get(), alive = impl_->alive, event = std::move(event),
                payload_json = std::move(payload_json)] {
    if (*alive) impl->deliver_event_text(nullptr, event, payload_json);
  });
}

bool is_valid_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

void App::Impl::deliver_event(const std::string* target, std::string_view event,
                              const Json& payload) {
  deliver_event_text(target, event, json_text(payload));
}

void App::Impl::deliver_event_text(const std::string* target, std::string_view event,
                                   std::string_view payload_json) {
  std::vector<std::shared_ptr<WindowCore>> cores;
  {
    std::lock_guard lock(windows_mutex);
    for (const auto& [label, core] : windows) {
      if (core && core->alive && (target == nullptr || label == *target)) cores.push_back(core);
    }
  }
  std::string body;  // made once, for the first window that listens
  for (const auto& core : cores) {
    Json handlers = Json::array();
    for (const PageListener& listener : core->listeners) {
      if (listener.event == event) handlers.push_back(listener.handler);
    }
    if (handlers.empty()) continue;
    if (body.empty()) {
      body = "{\"event\":" + json_text(Json(std::string(event))) + ",\"payload\":";
      body.append(payload_json).append("}");
    }
    // The page API's delivery function; a page without it ignores the event.
    const std::string script =
        "window.__VK_DELIVER__&&window.__VK_DELIVER__(" + json_text(handlers) + "," + body + ");";
    webkit_web_view_evaluate_javascript(core->webview.get(), script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
}

std::expected<std::unique_ptr<App>, Error> AppBuilder::build() {
  claim_main_thread();
  if (!gtk_init_check(nullptr, nullptr)) {
    return std::unexpected(Error{ErrorKind::Display, "cannot open the display"});
  }
  auto impl = std::make_unique<App::Impl>();
  impl->config = std::move(config_);
  impl->setup = std::move(setup_);
  impl->invoke_handler = std::move(invoke_handler_);
  const char* id = impl->config.use_application_id ? impl->config.identifier.c_str() : nullptr;
  if (id != nullptr && !g_application_id_is_valid(id)) {
    return std::unexpected(
        Error{ErrorKind::Setup, "invalid application id " + impl->config.identifier});
  }
  impl->gtk_app = adopt(gtk_application_new(id, G_APPLICATION_DEFAULT_FLAGS));
  App::Impl* raw = impl.get();
  impl->activate = SignalConnection(
      impl->gtk_app.get(),
      g_signal_connect(impl->gtk_app.get(), "activate", G_CALLBACK(on_activate), raw));
  return std::unique_ptr<App>(new App(std::move(impl)));
}

}  // namespace vumak::shell
