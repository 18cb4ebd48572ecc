#include "setup.h"

#include "boot_language.h"
#include "download_slot.h"
#include "fatal.h"
#include "init_script.h"
#include "locale_env.h"
#include "permission.h"
#include "sign_out_propagation.h"
#include "start_address.h"
#include "start_decision.h"

namespace vumak::app {
namespace {

shell::WindowUrl window_url_for(const std::string& page) {
  auto address = window_address_for(page);
  if (!address) fatal("invalid start address: " + std::string(url::describe(address.error())));
  if (!*address) return shell::WindowUrl::local("index.html");
  return shell::WindowUrl::external(std::move(**address));
}

}  // namespace

std::expected<void, std::string> setup_app(const SetupCapture& capture, shell::App& app) {
  // 1. The self-update state.
  app.emplace_state<DownloadSlot>();

  // 2. Start decision: the shared sign-in's hand-off page or the start address.
  const std::string page = signin::decide_start_page(capture.start_address);

  // 3. Page to window address.
  auto address = window_url_for(page);

  // 4. Boot language.
  const auto language = boot_language(locale_env_from_process());

  // 5. The window `main`; its init script carries the start address, never the hand-off page.
  auto main_window =
      app.window_builder("main", std::move(address))
          .title(capture.title)
          .inner_size(1280, 800)
          .min_inner_size(480, 360)
          .maximized(true)
          .visible(true)
          .initialization_script(main_window_init_script(capture.start_address, language), true)
          .build();
  if (!main_window)
    return std::unexpected("cannot create the main window: " + main_window.error().message);

  // 6. Media: WebRTC and media streams in the main webview; a webview out of reach is ignored.
  (void)main_window->with_webview(enable_webview_media);

  // 7. Permission policy, with the start address's host, when it begins with "http".
  if (begins_with_http(capture.start_address)) {
    (void)main_window->with_webview(
        [host = permission_host(capture.start_address)](WebKitWebView* webview) {
          connect_permission_request(webview, host);
        });
  }

  // 8. Sign-out watching: focus hook and watcher thread, while shared sign-in is on.
  signin::install_signed_out_watching(*main_window, capture.start_address);

  // 9.
  return {};
}

}  // namespace vumak::app
