#include "gate.h"

#include "args.h"
#include "own_page.h"

namespace vumak::app {

std::expected<nlohmann::json, std::string> gate_show(const shell::Window& window) {
  if (!is_own_page(window)) return std::unexpected("gate: not the application's own page");
  if (auto shown = window.show(); !shown) return std::unexpected(shown.error().message);
  return nullptr;
}

std::expected<nlohmann::json, std::string> app_ready(const shell::Window& window) {
  if (!is_own_page(window)) return std::unexpected("ready: not the application's own page");
  return nullptr;
}

std::expected<nlohmann::json, std::string> gate_command(shell::Invoke& call) {
  auto window = read_window(call);
  if (!window) return std::unexpected(window.error());
  return gate_show(*window);
}

std::expected<nlohmann::json, std::string> app_ready_command(shell::Invoke& call) {
  auto window = read_window(call);
  if (!window) return std::unexpected(window.error());
  return app_ready(*window);
}

}  // namespace vumak::app
