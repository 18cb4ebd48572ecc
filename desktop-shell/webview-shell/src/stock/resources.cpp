// The resources area: a page lets go of what it holds by number.
#include "area.h"

namespace vumak::shell::stock::resources {

StockAnswer close(Invoke& call) {
  auto rid = Args(call).required_u64("rid");
  if (!rid) return std::unexpected(rid.error());
  auto window = calling_window(call);
  if (!window) return std::unexpected(window.error());
  if (!window->resources().close(*rid)) return std::unexpected(unknown_resource_text(*rid));
  return Json(nullptr);
}

}  // namespace vumak::shell::stock::resources
