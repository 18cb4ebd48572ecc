// The stock command areas that pages reach as "plugin:" + area + "|" + command: the
// application queries and the events. Other areas know no command yet.
#include <algorithm>

#include "app_impl.h"
#include "vumak/shell/args.h"
#include "vumak/shell/events.h"

namespace vumak::shell {
namespace {

Answer app_area(const App::Impl& app, std::string_view command) {
  const AppConfig& config = app.config;
  if (command == "name") return Json(config.product_name);
  if (command == "version") return Json(config.version);
  if (command == "identifier") return Json(config.identifier);
  // Not installed from a package that we know of.
  if (command == "bundle_type") return Json(nullptr);
  if (command == "shell_version") return Json(std::string(shell_version));
  if (command == "supports_multiple_windows") return Json(true);
  // Application events: accepted; nothing sends them yet.
  if (command == "register_listener" || command == "remove_listener") return Json(nullptr);
  return std::unexpected(not_found_text(command));
}

std::expected<std::string, std::string> event_name(const Args& args) {
  auto name = args.required_text("event");
  if (!name) return name;
  if (!is_valid_event_name(*name))
    return std::unexpected(args.invalid(
        "event", "event names hold only letters, digits and \"-\", \"/\", \":\", \"_\""));
  return name;
}

std::expected<std::string, std::string> target_label(const Args& args) {
  auto target = args.optional_value("target");
  if (!target) return std::unexpected(target.error());
  if (*target) {
    const Json& t = **target;
    if (t.is_string()) return t.get<std::string>();
    if (t.is_object() && t.contains("label") && t["label"].is_string())
      return t["label"].get<std::string>();
  }
  return std::unexpected(args.invalid("target", "expected a window label"));
}

Answer event_area(App::Impl& app, WindowCore& core, std::string_view command, const Invoke& call) {
  const Args args(call);
  if (command == "listen") {
    auto name = event_name(args);
    if (!name) return std::unexpected(name.error());
    auto handler = args.required_u64("handler");
    if (!handler) return std::unexpected(handler.error());
    const std::uint64_t id = core.next_event_id++;
    core.listeners.push_back(PageListener{id, std::move(*name), *handler});
    return Json(id);
  }
  if (command == "unlisten") {
    auto name = event_name(args);
    if (!name) return std::unexpected(name.error());
    auto id = args.required_u64("eventId");
    if (!id) return std::unexpected(id.error());
    std::erase_if(core.listeners,
                  [&](const PageListener& l) { return l.event_id == *id && l.event == *name; });
    return Json(nullptr);
  }
  if (command == "emit" || command == "emit_to") {
    auto name = event_name(args);
    if (!name) return std::unexpected(name.error());
    auto payload = args.optional_value("payload");
    if (!payload) return std::unexpected(payload.error());
    const Json value = payload->value_or(Json(nullptr));
    if (command == "emit") {
      app.deliver_event(nullptr, *name, value);
    } else {
      auto label = target_label(args);
      if (!label) return std::unexpected(label.error());
      app.deliver_event(&*label, *name, value);
    }
    return Json(nullptr);
  }
  return std::unexpected(not_found_text(command));
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

void run_stock_command(App::Impl& app, WindowCore& core, std::string_view area,
                       std::string_view command, Invoke& call) {
  Answer answer = std::unexpected(not_found_text(command));
  if (area == "app") {
    answer = app_area(app, command);
  } else if (area == "event") {
    answer = event_area(app, core, command, call);
  }
  call.resolver.respond(std::move(answer));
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

}  // namespace vumak::shell
