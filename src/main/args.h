// The arguments that the shell supplies to a command beside the page's named ones (which
// shell::Args reads): the calling window (alone, or with the document that made the call), the
// application and the managed DownloadSlot.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "download_slot.h"
#include "vumak/shell/app.h"
#include "vumak/shell/args.h"
#include "vumak/shell/channel.h"

namespace vumak::app {

using shell::Args;

// Fails only when the calling webview is not a window's.
std::expected<shell::Window, std::string> read_window(const shell::Invoke& call);

// The calling window with the document in its top frame that made the call.
struct Caller {
  shell::Window window;
  // Null only for a call that the channel did not admit (made by hand).
  std::shared_ptr<const shell::PageDocument> document;
};

// Fails as read_window does.
std::expected<Caller, std::string> read_caller(const shell::Invoke& call);

// Never fails: every call carries its application.
shell::App& read_application(const shell::Invoke& call);

// Registered by the setup hook before any page exists.
std::expected<std::reference_wrapper<DownloadSlot>, std::string> read_download_slot(
    const shell::Invoke& call);

}  // namespace vumak::app
