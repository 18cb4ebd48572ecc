/*
 * Answers the gate and app-ready commands in two steps: the row function reads the caller from the
 * call, and the body checks that caller with is_own_page before it does anything else.
 */
#include "gate.h"

#include "args.h"
#include "own_page.h"

namespace vumak::app {

std::expected<nlohmann::json, std::string> gate_show(const Caller& caller) {
  if (!is_own_page(caller)) return std::unexpected("gate: not the application's own page");
  if (auto shown = caller.window.show(); !shown) return std::unexpected(shown.error().message);
  // Becomes JSON null: the call succeeds with no value to report.
  return nullptr;
}

std::expected<nlohmann::json, std::string> app_ready(const Caller& caller) {
  if (!is_own_page(caller)) return std::unexpected("ready: not the application's own page");
  return nullptr;
}

std::expected<nlohmann::json, std::string> gate_command(shell::Invoke& call) {
  auto caller = read_caller(call);
  if (!caller) return std::unexpected(caller.error());
  return gate_show(*caller);
}

std::expected<nlohmann::json, std::string> app_ready_command(shell::Invoke& call) {
  auto caller = read_caller(call);
  if (!caller) return std::unexpected(caller.error());
  return app_ready(*caller);
}

}  // namespace vumak::app
