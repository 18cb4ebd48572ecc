#include "area.h"

namespace vumak::shell::stock {

std::expected<Window, std::string> calling_window(const Invoke& call) {
  if (!call.window) return std::unexpected(std::string("the call comes from no window"));
  return *call.window;
}

std::expected<ResourceTable*, std::string> resources_of(const Invoke& call) {
  if (!call.window) return std::unexpected(std::string("the call comes from no window"));
  return &call.window->resources();
}

std::expected<Window, std::string> target_window(const Invoke& call, std::string_view kind) {
  const Args args(call);
  auto label = args.optional_text("label");
  if (!label) return std::unexpected(label.error());
  if (*label) {
    std::optional<Window> named =
        call.app != nullptr ? call.app->get_window(**label) : std::nullopt;
    if (!named) return std::unexpected(std::string(kind) + " not found: " + **label);
    return *named;
  }
  return calling_window(call);
}

std::string unknown_resource_text(std::uint64_t id) {
  return "unknown resource id: " + std::to_string(id);
}

Json size_json(PhysicalSize size) { return {{"width", size.width}, {"height", size.height}}; }

Json position_json(PhysicalPosition position) { return {{"x", position.x}, {"y", position.y}}; }

Json monitor_json(const Monitor& m) {
  return {
      {"name", m.name ? Json(*m.name) : Json(nullptr)},
      {"position", position_json(m.position)},
      {"size", size_json(m.size)},
      {"work_area",
       {{"position", position_json(m.work_area_position)}, {"size", size_json(m.work_area_size)}}},
      {"scale_factor", m.scale_factor},
  };
}

Json monitor_json(const std::optional<Monitor>& monitor) {
  return monitor ? monitor_json(*monitor) : Json(nullptr);
}

}  // namespace vumak::shell::stock
