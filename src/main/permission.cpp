#include "permission.h"

#include "vumak/url/url.h"

namespace vumak::app {
namespace {

using Host = std::optional<std::string>;

void release_host(gpointer host, GClosure*) { delete static_cast<Host*>(host); }

// An empty host (as in file:///) names no site, so it is treated as none.
Host host_of(std::string_view address) {
  auto parsed = url::parse(address);
  if (!parsed || !parsed->host || parsed->host->empty()) return std::nullopt;
  return std::move(*parsed->host);
}

}  // namespace

void enable_webview_media(WebKitWebView* webview) {
  WebKitSettings* settings = webkit_web_view_get_settings(webview);
  if (settings == nullptr) return;
  webkit_settings_set_enable_webrtc(settings, TRUE);
  webkit_settings_set_enable_media_stream(settings, TRUE);
}

Host permission_host(std::string_view start_address) { return host_of(start_address); }

bool on_permitted_host(const Host& host, const shell::PageDocument* document) {
  // A sandboxed document is no page of any host.
  if (!host || document == nullptr || document->opaque || !document->url) return false;
  const auto& current = document->url->host;
  return current && !current->empty() && *current == *host;
}

bool permission_granted(const Host& host, const shell::PageDocument* document, GType kind) {
  const bool granted_kind = g_type_is_a(kind, WEBKIT_TYPE_GEOLOCATION_PERMISSION_REQUEST) ||
                            g_type_is_a(kind, WEBKIT_TYPE_USER_MEDIA_PERMISSION_REQUEST);
  return granted_kind && on_permitted_host(host, document);
}

void connect_permission_request(WebKitWebView* webview, Host host) {
  // Freed by the closure when the handler goes, with the webview at the latest.
  g_signal_connect_data(webview, "permission-request", G_CALLBACK(on_permission_request),
                        new Host(std::move(host)), release_host, GConnectFlags{});
}

gboolean on_permission_request(WebKitWebView* webview, WebKitPermissionRequest* request,
                               gpointer host) {
  // The document that runs in the top frame, not the address of a load still under way.
  const auto document = shell::top_document(webview);
  if (permission_granted(*static_cast<const Host*>(host), document.get(), G_OBJECT_TYPE(request))) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

}  // namespace vumak::app
