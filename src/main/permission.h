// The main webview's media features and its answers to WebKit's permission requests: location
// and camera or microphone only while it shows a page on the start address's host.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

namespace vumak::app {

// Turns WebRTC and media streams on; nothing changes for a webview without settings.
void enable_webview_media(WebKitWebView* webview);

// The host whose pages may be granted: the host of `start_address` as URL parsing writes it;
// nothing when the address does not parse or has no host.
std::optional<std::string> permission_host(std::string_view start_address);

// Whether a page at `page_address` (nothing when the webview has none) is on `host`.
bool on_permitted_host(const std::optional<std::string>& host,
                       std::optional<std::string_view> page_address);

// Whether a request of `kind` from a page at `page_address` is allowed: geolocation and user
// media only, and only on the permitted host.
bool permission_granted(const std::optional<std::string>& host,
                        std::optional<std::string_view> page_address, GType kind);

// Connects "permission-request"; the connection owns its copy of `host`. A policy without a
// host denies everything.
void connect_permission_request(WebKitWebView* webview, std::optional<std::string> host);

// Allows geolocation and user-media requests on the permitted host, denies every other one, and
// always claims the request so that no default answer applies.
gboolean on_permission_request(WebKitWebView* webview, WebKitPermissionRequest* request,
                               gpointer host);

}  // namespace vumak::app
