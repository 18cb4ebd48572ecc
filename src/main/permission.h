// The main webview's media features and its answers to WebKit's permission requests: location
// and camera or microphone only while the document in its top frame is a page on the start
// address's host.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

#include "vumak/shell/channel.h"

namespace vumak::app {

// Turns WebRTC and media streams on; nothing changes for a webview without settings.
void enable_webview_media(WebKitWebView* webview);

// The host whose pages may be granted: the host of `start_address` as URL parsing writes it;
// nothing when the address does not parse or has no host.
std::optional<std::string> permission_host(std::string_view start_address);

// Whether the document in the webview's top frame (null when none has announced itself) is a
// page on `host`; a document of an opaque origin is on no host.
bool on_permitted_host(const std::optional<std::string>& host, const shell::PageDocument* document);

// Whether a request of `kind` from that document is allowed: geolocation and user media only,
// and only on the permitted host.
bool permission_granted(const std::optional<std::string>& host, const shell::PageDocument* document,
                        GType kind);

// Connects "permission-request"; the connection owns its copy of `host`. A policy without a
// host denies everything.
void connect_permission_request(WebKitWebView* webview, std::optional<std::string> host);

// Allows geolocation and user-media requests on the permitted host, denies every other one, and
// always claims the request so that no default answer applies.
gboolean on_permission_request(WebKitWebView* webview, WebKitPermissionRequest* request,
                               gpointer host);

}  // namespace vumak::app
