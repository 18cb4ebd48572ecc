#include "handoff_url.h"

#include <gtest/gtest.h>

#include <string>

#include "vumak/settings.h"

namespace vumak::signin {
namespace {

TEST(PercentEncode, Examples) {
  const struct {
    std::string text, encoded;
  } cases[] = {
      {"a b/c~d", "a%20b%2Fc~d"},
      {"\xC3\xA9", "%C3%A9"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"?&=#%+", "%3F%26%3D%23%25%2B"},
      {std::string("\0\x7F\xFF", 3), "%00%7F%FF"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_encode(c.text), c.encoded) << c.text;
}

TEST(NextPath, Examples) {
  const std::string origin(settings::platform_origin);
  const struct {
    std::string address, path;
  } cases[] = {
      {std::string(settings::panel_url), "/app/ostrel?standalone=1&sv=1.0.0.2"},
      {origin, "/"},
      {origin + "//other/x", "/other/x"},
      {origin + "///x", "/x"},
      {origin + "//", "/"},
      {"/already/a/path", "/already/a/path"},
      {"", "/"},
      {"   ", "/"},
      {origin + "?x=1", "/?x=1"},
      {origin + "#top", "/#top"},
      {origin + "/a/b?q=1#frag", "/a/b?q=1#frag"},
      {"https://user:pw@host:8443/p", "/p"},
      {"  \xE2\x80\x83https://host/p?x \n", "/p?x"},  // Unicode white space trimmed
      {"host/p", "/p"},
      {"a://b://c/d", "/c/d"},  // only the first "://" ends the scheme
      // What a browser reads as the start of another host is dropped as "//" is.
      {origin + "/\\evil.example/x", "/evil.example/x"},
      {origin + "/\\/\\\\x", "/x"},
      {origin + "/\t/evil.example", "/evil.example"},
      {origin + "/\n\r/\t/evil.example/a\tb", "/evil.example/ab"},
      {origin + "?x=\\y", "/?x=\\y"},
      {"/\\", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(next_path(c.address), c.path) << c.address;
}

TEST(HandoffUrl, ForTheStartAddress) {
  const std::string url = handoff_url("t k/é", next_path(settings::panel_url));
  EXPECT_EQ(url, std::string(settings::platform_origin) +
                     "/api/sso/session?ticket=t%20k%2F%C3%A9&next=%2Fapp%2Fostrel%3Fstandalone%3D1%26sv%3D1.0.0.2");
  EXPECT_TRUE(url.ends_with("&next=%2Fapp%2Fostrel%3Fstandalone%3D1%26sv%3D1.0.0.2"));
}

}  // namespace
}  // namespace vumak::signin
