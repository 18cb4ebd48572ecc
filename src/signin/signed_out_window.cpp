#include "signed_out_window.h"

#include <webkit2/webkit2.h>

#include <string>
#include <utility>

#include "vumak/shell/main_thread.h"

namespace vumak::signin {
namespace {

void clear_finished(GObject* manager, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, &error);
  if (error != nullptr) g_error_free(error);  // nothing to do about it
}

void clear_finished_then_load(GObject* manager, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<std::pair<WebKitWebView*, std::string>*>(data);
  clear_finished(manager, result, nullptr);
  webkit_web_view_load_uri(pending->first, pending->second.c_str());
  g_object_unref(pending->first);
  delete pending;
}

}  // namespace

bool window_answers(const std::expected<std::string, shell::Error>& address) {
  if (address) return true;
  return address.error().kind != shell::ErrorKind::WindowClosed &&
         address.error().kind != shell::ErrorKind::LoopEnded;
}

bool clear_browsing_data_then_navigate(const shell::Window& window, const std::string& address) {
  return window
      .with_webview([address](WebKitWebView* webview) {
        auto* pending = new std::pair<WebKitWebView*, std::string>(
            WEBKIT_WEB_VIEW(g_object_ref(webview)), address);
        webkit_website_data_manager_clear(webkit_web_view_get_website_data_manager(webview),
                                          WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
                                          clear_finished_then_load, pending);
      })
      .has_value();
}

void post_clear_browsing_data(const shell::Window& window) {
  shell::post_to_main([window] {
    [[maybe_unused]] const auto reached = window.with_webview([](WebKitWebView* webview) {
      webkit_website_data_manager_clear(webkit_web_view_get_website_data_manager(webview),
                                        WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, clear_finished,
                                        nullptr);
    });
  });
}

bool navigate_window(const shell::Window& window, const std::string& address) {
  return window
      .with_webview(
          [address](WebKitWebView* webview) { webkit_web_view_load_uri(webview, address.c_str()); })
      .has_value();
}

}  // namespace vumak::signin
