/*
 * Tests how the first page is chosen and what a window then loads for it. choose_start_address
 * returns the first argument when it is https on the panel's host, and the panel address
 * otherwise. window_address_for turns a page into a parsed remote address, into nothing for the
 * local page, or into an error, with the first four bytes telling remote from local.
 */
#include "start_address.h"

#include <gtest/gtest.h>

#include <vector>

#include "vumak/settings.h"

namespace vumak::app {
namespace {

constexpr std::string_view panel = settings::panel_url;

struct Case {
  const char* name;
  // The whole argument list with the program's name first, so the address is looked for at index
  // 1.
  std::vector<std::string> args;
  std::string expected;
};

class StartAddress : public testing::TestWithParam<Case> {};

TEST_P(StartAddress, Chooses) {
  EXPECT_EQ(choose_start_address(GetParam().args, panel), GetParam().expected);
}

// Has no trailing slash, so that rows can append a port as well as a path.
const std::string own = "https://app.vumak.example";

INSTANTIATE_TEST_SUITE_P(
    Rules, StartAddress,
    testing::Values(
        Case{"no_argument", {"prog"}, std::string(panel)},
        Case{"no_arguments_at_all", {}, std::string(panel)},
        Case{"own_host_any_path_verbatim",
             {"prog", own + "/other/path?q=1&r=a b#frag"},
             own + "/other/path?q=1&r=a b#frag"},
        Case{"own_host_other_port", {"prog", own + ":8443/x"}, own + ":8443/x"},
        Case{"upper_case_kept_as_typed",
             {"prog", "HTTPS://APP.VUMAK.EXAMPLE/App/Ostrel"},
             "HTTPS://APP.VUMAK.EXAMPLE/App/Ostrel"},
        Case{"own_host_plain_http",
             {"prog", "http://app.vumak.example/app/ostrel"},
             std::string(panel)},
        Case{"other_host", {"prog", "https://foreign.example/app/ostrel"}, std::string(panel)},
        Case{"sub_host_is_another_host",
             {"prog", "https://x.app.vumak.example/"},
             std::string(panel)},
        Case{"not_a_url", {"prog", "no url at all"}, std::string(panel)},
        Case{"empty_argument", {"prog", ""}, std::string(panel)},
        Case{"relative_reference", {"prog", "/app/ostrel"}, std::string(panel)},
        Case{"invalid_utf8", {"prog", "https://app.vumak.example/\xff"}, std::string(panel)},
        Case{"further_arguments_ignored",
             {"prog", own + "/a", "https://foreign.example/"},
             own + "/a"},
        Case{"only_argument_one_counts", {"prog", "x", own + "/a"}, std::string(panel)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartAddress, UnparsablePanelAddressWins) {
  const std::vector<std::string> args{"prog", "https://app.vumak.example/x"};
  // Without a host to compare with, no argument can qualify, and the panel text is returned even
  // though it is no address.
  EXPECT_EQ(choose_start_address(args, "no panel"), "no panel");
}

TEST(WindowAddress, RemotePagesAreLoadedAsParsed) {
  struct Case {
    const char* page;
    const char* loaded;
  };
  // Unlike the start address, the loaded one is normalised: the host in lower case, port 443
  // dropped for https, an empty path written as "/" and a blank in the path as %20.
  for (const Case& c :
       {Case{"https://APP.vumak.example/a b?x#y", "https://app.vumak.example/a%20b?x#y"},
        Case{"http://app.vumak.example", "http://app.vumak.example/"},
        Case{"https://app.vumak.example:443/p", "https://app.vumak.example/p"},
        // The start address rules keep an upper-case scheme as typed.
        Case{"HTTPS://app.vumak.example/app/ostrel", "https://app.vumak.example/app/ostrel"},
        Case{"HtTp://app.vumak.example", "http://app.vumak.example/"}}) {
    auto address = window_address_for(c.page);
    ASSERT_TRUE(address.has_value()) << c.page;
    // There are two layers: the outer one is empty on an error, the inner one when the local page
    // is meant.
    ASSERT_TRUE(address->has_value()) << c.page;
    EXPECT_EQ(**address, c.loaded);
  }
}

// The one test that the window address and the permission policy share.
TEST(BeginsWithHttp, FirstFourBytesInAnyCase) {
  // Only the first four bytes count, so "httpnothing" passes without being an address, and a
  // leading blank is enough to fail.
  const std::pair<std::string_view, bool> cases[] = {
      {"http", true},      {"https://x/", true},  {"HtTpS://x/", true},  {"httpnothing", true},
      {"htt", false},      {"", false},           {" http://x/", false}, {"xhttp://x/", false},
      {"ftp://x/", false}, {"index.html", false},
  };
  for (const auto& [address, begins] : cases)
    EXPECT_EQ(begins_with_http(address), begins) << address;
}

TEST(WindowAddress, PagesNotBeginningWithHttpSelectTheLocalPage) {
  for (const char* page : {"index.html", "", "htt", "about:blank", "ftp://x/", "xhttps://x/"}) {
    auto address = window_address_for(page);
    ASSERT_TRUE(address.has_value()) << page;
    EXPECT_FALSE(address->has_value()) << page;
  }
}

TEST(WindowAddress, AnHttpPageThatDoesNotParseIsAnError) {
  // Once a page begins with "http" there is no way back to the local page: "httpnothing" passes
  // that test, has no scheme and so is an error. A blank is encoded in a path but not accepted in
  // a host.
  for (const char* page : {"https://", "http://[::1", "https://exa mple/", "httpnothing"}) {
    EXPECT_FALSE(window_address_for(page).has_value()) << page;
  }
}

}  // namespace
}  // namespace vumak::app
