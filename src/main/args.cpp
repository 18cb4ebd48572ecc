#include "args.h"

namespace vumak::app {

std::expected<shell::Window, std::string> read_window(const shell::Invoke& call) {
  if (!call.window) return std::unexpected("the calling webview is not the webview of a window");
  return *call.window;
}

std::expected<Caller, std::string> read_caller(const shell::Invoke& call) {
  auto window = read_window(call);
  if (!window) return std::unexpected(std::move(window.error()));
  return Caller{std::move(*window), call.document};
}

shell::App& read_application(const shell::Invoke& call) { return *call.app; }

std::expected<std::reference_wrapper<DownloadSlot>, std::string> read_download_slot(
    const shell::Invoke& call) {
  DownloadSlot* slot = call.app != nullptr ? call.app->try_state<DownloadSlot>() : nullptr;
  if (slot == nullptr) return std::unexpected("state not managed for the `slot` argument");
  return std::ref(*slot);
}

}  // namespace vumak::app
