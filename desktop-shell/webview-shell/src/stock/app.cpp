// The app area: the application's identity queries.
#include "area.h"

namespace vumak::shell::stock::app {
namespace {

const AppConfig* config_of(const Invoke& call) {
  return call.app != nullptr ? &call.app->config() : nullptr;
}

StockAnswer config_text(const Invoke& call, std::string AppConfig::*field) {
  const AppConfig* config = config_of(call);
  if (config == nullptr) return std::unexpected(std::string("the call comes from no application"));
  return Json(config->*field);
}

}  // namespace

StockAnswer name(Invoke& call) { return config_text(call, &AppConfig::product_name); }
StockAnswer version(Invoke& call) { return config_text(call, &AppConfig::version); }
StockAnswer identifier(Invoke& call) { return config_text(call, &AppConfig::identifier); }
// Not installed from a package that we know of.
StockAnswer bundle_type(Invoke&) { return Json(nullptr); }
StockAnswer shell_version(Invoke&) { return Json(std::string(vumak::shell::shell_version)); }
StockAnswer supports_multiple_windows(Invoke&) { return Json(true); }
// Application events: accepted; nothing sends them yet.
StockAnswer register_listener(Invoke&) { return Json(nullptr); }
StockAnswer remove_listener(Invoke&) { return Json(nullptr); }

}  // namespace vumak::shell::stock::app
