/*
 * Follows the permission rule through its three functions. permission_host takes the one permitted
 * host from the start address, on_permitted_host compares it with the host of the current
 * document, and permission_granted also looks at the kind of request. Whatever is missing on the
 * way, a host or a document, leads to a refusal.
 */
#include "permission.h"

#include <gtest/gtest.h>

namespace vumak::app {
namespace {

TEST(PermissionHost, TheStartAddressHostAsTheParserWritesIt) {
  struct Case {
    const char* start;
    std::optional<std::string> host;
  };
  // The host comes out in the parser's form, in lower case and with the brackets of an IPv6
  // address, so that it can later be compared byte for byte. Beginning with "http" is not enough:
  // the address must also parse and have a host.
  for (const Case& c : {
           Case{"https://app.vumak.example/app/ostrel?standalone=1", "app.vumak.example"},
           Case{"https://app.vumak.example:8443/x", "app.vumak.example"},  // the host alone
           Case{"HTTPS://APP.Vumak.Example/", "app.vumak.example"},
           Case{"http://127.0.0.1:8080/", "127.0.0.1"},
           Case{"https://[::1]/", "[::1]"},
           Case{"httpx:no-host", std::nullopt},  // begins with "http", parses, has no host
           Case{"httpx:///path", std::nullopt},  // an empty host names no site
           Case{"https://", std::nullopt},       // does not parse
           Case{"http", std::nullopt},
       }) {
    EXPECT_EQ(permission_host(c.start), c.host) << c.start;
  }
}

TEST(PermittedHost, TheCurrentPageHostByteForByte) {
  const std::optional<std::string> own = "app.vumak.example";
  struct Case {
    std::optional<std::string> host;
    std::optional<std::string_view> page;  // nothing: no document has announced itself
    bool permitted;
  };
  // Two missing hosts do not count as equal: no permitted host against no page is refused,
  // although a plain comparison of two empty optionals would say yes. The last row asks the same
  // of an empty host and a file address, which has no host either.
  for (const Case& c : {
           Case{own, "https://app.vumak.example/app/ostrel", true},
           Case{own, "http://app.vumak.example/", true},        // scheme not compared
           Case{own, "https://app.vumak.example:9443/", true},  // nor the port
           Case{own, "https://APP.VUMAK.EXAMPLE/p", true},      // hosts as normalised
           Case{own, "https://play.vumak.example/", false},
           Case{own, "https://foreign.example/", false},
           Case{own, "https://app.vumak.example.foreign.example/", false},
           Case{own, "https://vumak.example/", false},
           Case{own, "about:blank", false},  // no host
           Case{own, "file:///app.vumak.example", false},
           Case{own, "not an address", false},
           Case{own, std::nullopt, false},  // the webview has no address yet
           Case{std::nullopt, "https://app.vumak.example/", false},  // no host: deny all
           Case{std::nullopt, std::nullopt, false},
           Case{std::string(""), "file:///x", false},
       }) {
    // Lives until the end of the loop body, because the call below is given a pointer into it.
    const auto document = c.page ? std::optional(shell::page_document(*c.page, "")) : std::nullopt;
    // An empty optional becomes a null pointer, the form in which "no document" is passed.
    EXPECT_EQ(on_permitted_host(c.host, document ? &*document : nullptr), c.permitted)
        << c.host.value_or("(none)") << " " << c.page.value_or("(none)");
  }
  // A sandboxed document on the host is on no host.
  const auto sandboxed = shell::page_document("https://app.vumak.example/", "null");
  // The address is on the permitted host, so it is the "null" origin that causes the refusal.
  EXPECT_FALSE(on_permitted_host(own, &sandboxed));
}

TEST(PermissionGranted, GeolocationAndUserMediaOnlyOnThePermittedHost) {
  const std::optional<std::string> own = "app.vumak.example";
  const auto own_page = shell::page_document("https://app.vumak.example/app/ostrel", "");
  const auto foreign_page = shell::page_document("https://foreign.example/", "");
  struct Case {
    const char* kind_name;
    // The check takes the type of a request, not a request object, so the test needs no webview.
    GType kind;
    bool granted_on_own_host;
  };
  // Geolocation and user media are the two kinds granted. The last row, a type that is no
  // permission request at all, shows that an unlisted type is refused.
  for (const Case& c : {
           Case{"geolocation", WEBKIT_TYPE_GEOLOCATION_PERMISSION_REQUEST, true},
           Case{"user media", WEBKIT_TYPE_USER_MEDIA_PERMISSION_REQUEST, true},
           Case{"notification", WEBKIT_TYPE_NOTIFICATION_PERMISSION_REQUEST, false},
           Case{"pointer lock", WEBKIT_TYPE_POINTER_LOCK_PERMISSION_REQUEST, false},
           Case{"device info", WEBKIT_TYPE_DEVICE_INFO_PERMISSION_REQUEST, false},
           Case{"media key system", WEBKIT_TYPE_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST, false},
           Case{"website data access", WEBKIT_TYPE_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST, false},
           Case{"clipboard", WEBKIT_TYPE_CLIPBOARD_PERMISSION_REQUEST, false},
           Case{"any other object", G_TYPE_OBJECT, false},
       }) {
    // Each kind is tried four ways. Only the own page with a known host can be granted; a foreign
    // page, no document and no permitted host must each refuse even geolocation and user media.
    EXPECT_EQ(permission_granted(own, &own_page, c.kind), c.granted_on_own_host) << c.kind_name;
    EXPECT_FALSE(permission_granted(own, &foreign_page, c.kind)) << c.kind_name;
    EXPECT_FALSE(permission_granted(own, nullptr, c.kind)) << c.kind_name;
    EXPECT_FALSE(permission_granted(std::nullopt, &own_page, c.kind)) << c.kind_name;
  }
}

}  // namespace
}  // namespace vumak::app
