#include "app_window.h"

#include <filesystem>
#include <system_error>

#include "args.h"
#include "child_process.h"
#include "own_host.h"
#include "vumak/os/error_text.h"
#include "vumak/settings.h"
#include "vumak/url/url.h"

namespace vumak::app {

std::expected<std::string, std::string> app_window_address(std::string_view address,
                                                           std::string_view panel_url) {
  const auto wanted = parse_own_host_address(address, panel_url);
  if (wanted) return wanted->href();
  switch (wanted.error()) {
    case OwnHostRefusal::NoPanelAddress:
      return std::unexpected("vumak_open_app_window: no panel address");
    case OwnHostRefusal::BadAddress:
      return std::unexpected("bad address");
    case OwnHostRefusal::ForeignHost:
      break;
  }
  return std::unexpected("foreign host refused");
}

std::expected<nlohmann::json, std::string> open_app_window(std::string_view address) {
  auto normalised = app_window_address(address, settings::panel_url);
  if (!normalised) return std::unexpected(normalised.error());
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(os::system_error_text(error.value()));
  // Inherits our standard streams; a thread of ours reaps it, so it never stays a zombie and
  // no other child's exit is taken.
  auto child = spawn_child(ChildSpec{.program = self.string(), .args = {std::move(*normalised)}});
  if (!child) return std::unexpected(child.error());
  detach_child(*child);
  return nullptr;
}

std::expected<nlohmann::json, std::string> open_app_window_command(shell::Invoke& call) {
  auto address = Args(call).required_text("url");
  if (!address) return std::unexpected(address.error());
  return open_app_window(*address);
}

}  // namespace vumak::app
