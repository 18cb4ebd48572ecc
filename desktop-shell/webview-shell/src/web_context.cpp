// The webview environment shared by every window: data directory, cookies, local scheme.
#include <gio/gio.h>

#include "app_impl.h"
#include "vumak/shell/data_dir.h"
#include "vumak/shell/local_scheme.h"

namespace vumak::shell {
namespace {

// Runs once for each request of the local scheme. `data` is the App::Impl given at registration
// with no destroy notify, so it has to outlive the context. A null path is looked up as an empty
// one, and both outcomes finish the request; otherwise the page would wait for an answer.
void serve_local_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* impl = static_cast<const App::Impl*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = resolve_local_asset(path != nullptr ? path : "", impl->config.assets);
  if (!asset) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no asset for %s",
                                webkit_uri_scheme_request_get_uri(request));
    // WebKit does not take over the error, so it is still ours to free.
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const auto size = static_cast<gint64>(asset->bytes.size());
  // g_bytes_new copies the asset, so the response does not depend on `asset` after this function
  // returns. The stream holds its own reference to the bytes, which is why ours can go at once.
  GBytes* bytes = g_bytes_new(asset->bytes.data(), asset->bytes.size());
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  const std::string type(asset->mime_type);
  webkit_uri_scheme_request_finish(request, stream.get(), size, type.c_str());
}

}  // namespace

// Creates the context on the first call and lends out the same pointer later. When the data
// directory cannot be made, web_context stays null and the next call tries again.
std::expected<WebKitWebContext*, Error> App::Impl::ensure_web_context() {
  if (web_context) return web_context.get();

  const auto dir = webview_data_dir(config.identifier, data_dir_env_from_process());
  if (dir) {
    if (auto made = ensure_data_dir(*dir); !made) return std::unexpected(made.error());
    const std::string base = dir->string();
    data_manager = adopt(webkit_website_data_manager_new(
        "base-data-directory", base.c_str(), "base-cache-directory", base.c_str(), nullptr));
    const std::string cookies = (*dir / cookie_file_name).string();
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(data_manager.get()), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_TEXT);
    web_context = adopt(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  } else {
    // No home to keep data in: WebKit's own defaults, no cookie file.
    web_context = adopt(webkit_web_context_new());
  }

  const std::string scheme(local_scheme);
  // Reached once per context, thanks to the early return above, and before any view can load a
  // local address.
  webkit_web_context_register_uri_scheme(web_context.get(), scheme.c_str(), serve_local_request,
                                         this, nullptr);
  // A secure context, like an https page.
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(web_context.get()), scheme.c_str());
  return web_context.get();
}

// Converts the configured icon on first use and keeps it. Returns null when none is configured or
// the conversion fails.
GdkPixbuf* App::Impl::default_window_icon() {
  if (!default_icon && config.default_window_icon) {
    if (auto pixbuf = make_pixbuf(*config.default_window_icon)) default_icon = std::move(*pixbuf);
  }
  return default_icon.get();
}

}  // namespace vumak::shell
