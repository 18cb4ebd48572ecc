// The three origin patterns of the grant table, built the way the table builds them.
#include <gtest/gtest.h>

#include "vumak/url/url_pattern.h"

namespace vumak::url {
namespace {

// An origin text as a constructor string, with search, hash and pathname opened up when the
// text leaves them empty.
UrlPattern origin_pattern(std::string_view origin) {
  auto init = parse_constructor_string(origin);
  EXPECT_TRUE(init) << origin;
  if (!init->search || init->search->empty()) init->search = "*";
  if (!init->hash || init->hash->empty()) init->hash = "*";
  if (!init->pathname || init->pathname->empty() || *init->pathname == "/") init->pathname = "*";
  auto p = UrlPattern::create(*init);
  EXPECT_TRUE(p) << origin << ": " << p.error();
  return std::move(*p);
}

TEST(UrlPatternOrigins, OwnHostsAtAnyPathQueryAndFragment) {
  const UrlPattern app = origin_pattern("https://app.vumak.example");
  const UrlPattern play = origin_pattern("https://play.vumak.example");
  const UrlPattern any = origin_pattern("https://*.vumak.example");
  const struct {
    std::string_view url;
    bool app, play, any;
  } cases[] = {
      {"https://app.vumak.example/", true, false, true},
      {"https://app.vumak.example/app/ostrel?standalone=1&sv=1.0.0.2", true, false, true},
      {"https://app.vumak.example/a/b/c?x#frag", true, false, true},
      {"https://APP.vumak.example", true, false, true},
      {"https://app.vumak.example:443/x", true, false, true},  // the default port is no port
      {"https://user:pw@app.vumak.example/", true, false, true},
      {"https://play.vumak.example/game?id=3", false, true, true},
      {"https://a.b.vumak.example/x", false, false, true},
      {"http://app.vumak.example/", false, false, false},
      {"wss://app.vumak.example/", false, false, false},
      {"https://app.vumak.example:8443/", false, false, false},
      {"https://vumak.example/", false, false, false},
      {"https://evilvumak.example/", false, false, false},
      {"https://app.vumak.example.evil/", false, false, false},
      {"https://app.vumak.example@evil.example/", false, false, false},
  };
  for (const auto& c : cases) {
    auto url = parse(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(app.test(*url), c.app) << c.url;
    EXPECT_EQ(play.test(*url), c.play) << c.url;
    EXPECT_EQ(any.test(*url), c.any) << c.url;
    EXPECT_EQ(any.test(c.url), c.any) << c.url;
  }
  EXPECT_EQ(any.hostname(), "*.vumak.example");
  EXPECT_EQ(app.port(), "");
  EXPECT_EQ(app.pathname(), "*");
}

}  // namespace
}  // namespace vumak::url
