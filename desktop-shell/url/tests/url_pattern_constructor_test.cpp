#include <gtest/gtest.h>

#include "vumak/url/url_pattern.h"

namespace vumak::url {
namespace {

using S = std::optional<std::string>;
const S none = std::nullopt;

TEST(UrlPatternConstructorString, Components) {
  const struct {
    std::string_view input;
    UrlPatternInit init;
  } cases[] = {
      {"https://example.com/foo?bar#baz",
       {"https", none, none, "example.com", "", "/foo", "bar", "baz", none}},
      {"https://user:*@example.com:8080/",
       {"https", "user", "*", "example.com", "8080", "/", none, none, none}},
      // ":pass" is a named group, so it is no password.
      {"https://user:pass@example.com",
       {"https", "user:pass", none, "example.com", "", none, none, none, none}},
      // A special scheme without a path gets "/" once a later component appears.
      {"https://example.com?q", {"https", none, none, "example.com", "", "/", "q", none, none}},
      {"https://example.com", {"https", none, none, "example.com", "", none, none, none, none}},
      {"https://*.vumak.example",
       {"https", none, none, "*.vumak.example", "", none, none, none, none}},
      {"https://[::1]:8080/x", {"https", none, none, "[::1]", "8080", "/x", none, none, none}},
      // Pattern syntax does not end components: ":id" is a group, "?" after a group a modifier.
      {"https://example.com/:id(\\d+)?#x",
       {"https", none, none, "example.com", "", "/:id(\\d+)?", "", "x", none}},
      {"https://example.com/a{/b}?",
       {"https", none, none, "example.com", "", "/a{/b}?", none, none, none}},
      // Nor does anything inside braces.
      {"https://example.com{/foo}",
       {"https", none, none, "example.com{/foo}", "", none, none, none, none}},
      {"http{s}?://example.com",
       {"http{s}?", none, none, "example.com", "", none, none, none, none}},
      // A scheme that is not special and has no "//" has an opaque path and no host.
      {"data:,x/y", {"data", none, none, "", "", ",x/y", none, none, none}},
      // Here ":text" is a named group: no protocol at all.
      {"data:text/plain", {none, none, none, none, none, "data:text/plain", none, none, none}},
      {"foo://example.com/p", {"foo", none, none, "example.com", "", "/p", none, none, none}},
      // Relative patterns.
      {"/foo?bar", {none, none, none, none, none, "/foo", "bar", none, none}},
      {"?q", {none, none, none, none, none, none, "q", none, none}},
      {"#h", {none, none, none, none, none, none, none, "h", none}},
      {"../a/*", {none, none, none, none, none, "../a/*", none, none, none}},
  };
  for (const auto& c : cases) {
    auto init = parse_constructor_string(c.input);
    ASSERT_TRUE(init) << c.input << ": " << init.error();
    EXPECT_EQ(init->protocol, c.init.protocol) << c.input;
    EXPECT_EQ(init->username, c.init.username) << c.input;
    EXPECT_EQ(init->password, c.init.password) << c.input;
    EXPECT_EQ(init->hostname, c.init.hostname) << c.input;
    EXPECT_EQ(init->port, c.init.port) << c.input;
    EXPECT_EQ(init->pathname, c.init.pathname) << c.input;
    EXPECT_EQ(init->search, c.init.search) << c.input;
    EXPECT_EQ(init->hash, c.init.hash) << c.input;
  }
}

TEST(UrlPatternConstructorString, ProtocolThatDoesNotCompile) {
  EXPECT_FALSE(parse_constructor_string("(caf\xC3\xA9)://foo"));
  EXPECT_FALSE(parse_constructor_string("(a(b)://x"));
}

}  // namespace
}  // namespace vumak::url
