#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "vumak/url/url_pattern.h"

namespace vumak::url {
namespace {

UrlPattern compile(const UrlPatternInit& init, UrlPatternOptions options = {}) {
  auto p = UrlPattern::create(init, options);
  EXPECT_TRUE(p) << p.error();
  return std::move(*p);
}

UrlPattern compile(std::string_view input, std::optional<std::string_view> base = std::nullopt) {
  auto p = UrlPattern::create(input, base);
  EXPECT_TRUE(p) << input << ": " << p.error();
  return std::move(*p);
}

TEST(UrlPatternMatch, ComponentPatternStrings) {
  const UrlPattern p = compile("https://user@EXAMPLE.com:443/a/../b/:id/?x=1#top");
  EXPECT_EQ(p.protocol(), "https");
  EXPECT_EQ(p.username(), "user");
  EXPECT_EQ(p.password(), "*");
  EXPECT_EQ(p.hostname(), "example.com");
  EXPECT_EQ(p.port(), "");  // the default port of the scheme
  EXPECT_EQ(p.pathname(), "/b/:id/");
  EXPECT_EQ(p.search(), "x=1");
  EXPECT_EQ(p.hash(), "top");

  const UrlPattern relative = compile("../admin/*", "https://discussion.example/forum/?page=2");
  EXPECT_EQ(relative.hostname(), "discussion.example");
  EXPECT_EQ(relative.pathname(), "/admin/*");
  EXPECT_EQ(relative.search(), "*");

  // A "?" right after a group is its modifier, so here the search never begins.
  const UrlPattern modifier = compile("https://example.com/:id?x=1");
  EXPECT_EQ(modifier.pathname(), "/:id?x=1");
  EXPECT_EQ(modifier.search(), "*");
}

TEST(UrlPatternMatch, ExecGroups) {
  const UrlPattern p = compile(UrlPatternInit{.pathname = "/books/:id(\\d+)/:rest*"});
  auto r = p.exec("https://example.com/books/42/a/b");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->pathname.input, "/books/42/a/b");
  EXPECT_EQ(r->pathname.group("id"), "42");
  EXPECT_EQ(r->pathname.group("rest"), "a/b");
  // Components left to their default "*" report what they matched as group "0".
  EXPECT_EQ(r->protocol.groups, (decltype(r->protocol.groups){{"0", "https"}}));
  ASSERT_EQ(r->inputs.size(), 1u);
  EXPECT_EQ(std::get<std::string>(r->inputs[0]), "https://example.com/books/42/a/b");

  r = p.exec("https://example.com/books/42");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->pathname.groups.size(), 2u);
  EXPECT_EQ(r->pathname.groups[1].second, std::nullopt);  // skipped, not empty

  EXPECT_FALSE(p.exec("https://example.com/books/x"));
}

TEST(UrlPatternMatch, TestOnStringsAndDictionaries) {
  const UrlPattern p = compile(UrlPatternInit{.hostname = "{*.}?example.com", .pathname = "/a/*"});
  const struct {
    UrlPatternInput input;
    std::optional<std::string> base;
    bool matches;
  } cases[] = {
      {std::string("https://example.com/a/x"), std::nullopt, true},
      {std::string("http://www.example.com/a/"), std::nullopt, true},
      {std::string("https://example.org/a/x"), std::nullopt, false},
      {std::string("a/x"), std::string("https://sub.example.com/"), true},
      {std::string("a/x"), std::string("not a url"), false},
      {std::string("not a url"), std::nullopt, false},
      {UrlPatternInit{.hostname = "EXAMPLE.com", .pathname = "/a/b"}, std::nullopt, true},
      {UrlPatternInit{.pathname = "/a/b", .base_url = "https://example.com/z"}, std::nullopt, true},
      {UrlPatternInit{.pathname = "/b"}, std::nullopt, false},
      // A dictionary whose values do not canonicalize matches nothing.
      {UrlPatternInit{.hostname = "bad host", .pathname = "/a/b"}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto r = p.match(c.input, c.base);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->has_value(), c.matches)
        << (std::holds_alternative<std::string>(c.input) ? std::get<std::string>(c.input)
                                                         : "(init)");
  }
  EXPECT_TRUE(p.test(UrlPatternInit{.hostname = "example.com", .pathname = "/a/"}));
  EXPECT_TRUE(p.test("/a/", "https://example.com"));
  // A dictionary comes with its own base URL, never a separate one.
  EXPECT_FALSE(p.match(UrlPatternInit{.pathname = "/a/"}, "https://example.com"));
}

TEST(UrlPatternMatch, IgnoreCase) {
  const UrlPattern sensitive = compile(UrlPatternInit{.pathname = "/foo/:x", .search = "q=A"});
  const UrlPattern insensitive =
      compile(UrlPatternInit{.pathname = "/foo/:x", .search = "q=A"}, {.ignore_case = true});
  EXPECT_FALSE(sensitive.test("https://e.example/FOO/x?q=a"));
  EXPECT_TRUE(insensitive.test("https://e.example/FOO/x?q=a"));
  EXPECT_EQ(insensitive.exec("https://e.example/FOO/Bar?q=a")->pathname.group("x"), "Bar");
}

TEST(UrlPatternMatch, HasRegExpGroups) {
  const struct {
    UrlPatternInit init;
    bool has;
  } cases[] = {
      {{.pathname = "/:id(\\d+)"}, true},
      {{.hostname = "(a|b).example"}, true},
      {{.pathname = "/:id"}, false},
      {{.pathname = "/(.*)"}, false},  // "(.*)" is the full wildcard
      {{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(compile(c.init).has_regexp_groups(), c.has);
}

TEST(UrlPatternMatch, ConstructionErrors) {
  EXPECT_FALSE(UrlPattern::create("/foo"));  // relative without a base
  EXPECT_FALSE(UrlPattern::create("/foo", ""));
  for (const UrlPatternInit& init : std::initializer_list<UrlPatternInit>{
           {.hostname = "bad hostname"},
           {.pathname = "/:a/:a"},
           {.pathname = "/(\\m)"},
           {.pathname = "/(a"},
           {.port = "99999"},
           {.protocol = "ht tp"},
           {.pathname = "/x", .base_url = "not a url"},
       }) {
    EXPECT_FALSE(UrlPattern::create(init));
  }
}

TEST(UrlPatternMatch, ParsedUrlMatchesAsItsSerialization) {
  const UrlPattern patterns[] = {
      compile("https://*.example.com/:seg/*"),
      compile(UrlPatternInit{.protocol = "http{s}?", .port = "8080", .pathname = "/x"}),
      compile(UrlPatternInit{.search = "a=:v", .hash = "h*"}),
      compile(UrlPatternInit{.pathname = "/P"}, {.ignore_case = true}),
  };
  const char* urls[] = {
      "https://a.example.com/s/t",
      "https://example.com/s/t",
      "http://host:8080/x",
      "https://host:8080/x",
      "https://host/x",
      "https://h/?a=1#hx",
      "https://h/?a=1#x",
      "https://h/p",
      "https://u:p@a.example.com:443/s/",
      "file:///P",
      "mailto:someone@example.com",
      // Invalid UTF-8 reads as the URL parser reads it, one U+FFFD per maximal subpart.
      "https://h/?a=\xEB\x8D\xD3\xC5\x97#hx",
  };
  for (const auto& p : patterns) {
    for (const char* s : urls) {
      auto url = parse(s);
      ASSERT_TRUE(url) << s;
      EXPECT_EQ(p.test(*url), p.test(s)) << s;
      auto from_url = p.exec(*url);
      auto from_string = p.exec(s);
      ASSERT_EQ(from_url.has_value(), from_string.has_value()) << s;
      if (from_url) {
        EXPECT_EQ(from_url->pathname, from_string->pathname) << s;
        EXPECT_EQ(from_url->search, from_string->search) << s;
      }
    }
  }
}

TEST(UrlPatternMatch, SharedBetweenThreads) {
  const UrlPattern p = compile(UrlPatternInit{.pathname = "/n/:a(\\d+)/:b([a-z]+)"});
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        const std::string a = std::to_string(t * 1000 + i);
        const std::string b(static_cast<std::size_t>(1 + i % 7), static_cast<char>('a' + t));
        auto r = p.exec("https://h/n/" + a + "/" + b);
        if (!r || r->pathname.group("a") != a || r->pathname.group("b") != b) ++wrong;
        if (p.test("https://h/n/" + b + "/" + a)) ++wrong;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace vumak::url
