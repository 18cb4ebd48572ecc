/*
 * Tests two checks against the host of the panel address: whether the document in a window is the
 * program's own page, and whether an address may be opened in an app window. The first takes a
 * window label and a document built from an address and an origin; the second takes plain text and
 * returns the normalised address or an error text. Both demand https and the exact host, and both
 * let the port differ.
 */
#include "own_page.h"

#include <gtest/gtest.h>

#include "app_window.h"
#include "vumak/settings.h"

namespace vumak::app {
namespace {

constexpr std::string_view panel = "https://app.vumak.example/app/ostrel?standalone=1&sv=1.0.0.2";

TEST(OwnPage, OnlyMainOnHttpsOfTheOwnHost) {
  struct Case {
    const char* label;
    std::string_view address;
    bool own;
  };
  for (const Case& c : {
           Case{"main", "https://app.vumak.example/app/ostrel?standalone=1", true},
           Case{"main", "https://app.vumak.example/any/path?q#f", true},
           Case{"main", "https://app.vumak.example:8443/", true},  // ports are not compared
           Case{"main", "https://APP.vumak.example/", true},       // hosts as normalised
           Case{"main", "http://app.vumak.example/", false},
           Case{"main", "https://play.vumak.example/", false},
           Case{"main", "https://vumak.example/", false},
           Case{"main", "https://app.vumak.example.foreign.example/", false},
           Case{"main", "app://localhost/", false},
           Case{"private-1", "https://app.vumak.example/", false},
           Case{"Main", "https://app.vumak.example/", false},
           Case{"main", "https://app.vumak.example./", false},  // a trailing dot is another host
           Case{"main", "https://app.vumak.example@evil.example/", false},
           Case{"main", "not an address", false},
       }) {
    // The origin is the same good one in every row, so a refusal comes from the label or the
    // address.
    const auto document = shell::page_document(c.address, "https://app.vumak.example");
    EXPECT_EQ(is_own_page(c.label, &document, panel), c.own) << c.label << " " << c.address;
  }
  const auto own = shell::page_document("https://app.vumak.example/", "https://app.vumak.example");
  // A panel address that does not parse yields no host to compare with, so even a good page is
  // refused.
  EXPECT_FALSE(is_own_page("main", &own, "no panel"));
  EXPECT_FALSE(is_own_page("main", nullptr, panel));  // no document known
}

TEST(OwnPage, AnOwnHostDocumentOfAnOpaqueOriginIsNot) {
  // "null" is how an opaque origin is written; by its address alone this document would pass.
  const auto sandboxed = shell::page_document("https://app.vumak.example/app/ostrel", "null");
  EXPECT_FALSE(is_own_page("main", &sandboxed, panel));
}

TEST(AppWindowAddress, NormalisedWhenHttpsOnTheOwnHost) {
  struct Case {
    const char* address;
    // Holds either the normalised address or the error text, and the comparison below covers both.
    std::expected<std::string, std::string> result;
  };
  // An address that does not parse is "bad address". One that parses but has the wrong scheme or
  // host is "foreign host refused", so http on the own host gets that text too.
  for (const Case& c : {
           Case{"HTTPS://APP.VUMAK.EXAMPLE/second page?x=1#f",
                "https://app.vumak.example/second%20page?x=1#f"},
           Case{"https://app.vumak.example:8443/p", "https://app.vumak.example:8443/p"},
           Case{"https://app.vumak.example", "https://app.vumak.example/"},
           Case{"http://app.vumak.example/p", std::unexpected("foreign host refused")},
           Case{"https://foreign.example/p", std::unexpected("foreign host refused")},
           Case{"https://play.vumak.example/p", std::unexpected("foreign host refused")},
           Case{"junk", std::unexpected("bad address")},
           Case{"", std::unexpected("bad address")},
       }) {
    EXPECT_EQ(app_window_address(c.address, settings::panel_url), c.result) << c.address;
  }
  // The address is good here, so the error can only stem from the panel address.
  EXPECT_EQ(app_window_address("https://app.vumak.example/", "no panel"),
            std::unexpected(std::string("vumak_open_app_window: no panel address")));
}

}  // namespace
}  // namespace vumak::app
