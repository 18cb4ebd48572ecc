// The event area: a page's listeners and the events pages send each other.
#include "area.h"
#include "vumak/shell/events.h"

namespace vumak::shell::stock::event {
namespace {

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

std::expected<Json, std::string> payload_of(const Args& args) {
  auto payload = args.optional_value("payload");
  if (!payload) return std::unexpected(payload.error());
  return payload->value_or(Json(nullptr));
}

}  // namespace

StockAnswer listen(Invoke& call) {
  const Args args(call);
  auto name = event_name(args);
  if (!name) return std::unexpected(name.error());
  auto handler = args.required_u64("handler");
  if (!handler) return std::unexpected(handler.error());
  auto window = calling_window(call);
  if (!window) return std::unexpected(window.error());
  return answer(window->listen_page_event(std::move(*name), *handler));
}

StockAnswer unlisten(Invoke& call) {
  const Args args(call);
  auto name = event_name(args);
  if (!name) return std::unexpected(name.error());
  auto id = args.required_u64("eventId");
  if (!id) return std::unexpected(id.error());
  auto window = calling_window(call);
  if (!window) return std::unexpected(window.error());
  return answer(window->unlisten_page_event(std::move(*name), *id));
}

StockAnswer emit(Invoke& call) {
  const Args args(call);
  auto name = event_name(args);
  if (!name) return std::unexpected(name.error());
  auto payload = payload_of(args);
  if (!payload) return std::unexpected(payload.error());
  if (call.app != nullptr) call.app->emit(std::move(*name), std::move(*payload));
  return Json(nullptr);
}

StockAnswer emit_to(Invoke& call) {
  const Args args(call);
  auto name = event_name(args);
  if (!name) return std::unexpected(name.error());
  auto payload = payload_of(args);
  if (!payload) return std::unexpected(payload.error());
  auto label = target_label(args);
  if (!label) return std::unexpected(label.error());
  if (call.app != nullptr)
    call.app->emit_to(std::move(*label), std::move(*name), std::move(*payload));
  return Json(nullptr);
}

}  // namespace vumak::shell::stock::event
