#include <gtest/gtest.h>

#include "vumak/url/url_pattern.h"

namespace vumak::url::pattern {
namespace {

using enum PartType;
using enum PartModifier;

std::expected<std::string, std::string> identity(std::string_view s) { return std::string(s); }

TEST(UrlPatternParser, PartLists) {
  const struct {
    std::string_view input;
    std::vector<Part> parts;
  } cases[] = {
      {"/foo/:bar",
       {{FixedText, "/foo", None, "", "", ""}, {SegmentWildcard, "", None, "bar", "/", ""}}},
      {"/:id(\\d+)?", {{Regexp, "\\d+", Optional, "id", "/", ""}}},
      {"/*", {{FullWildcard, "", None, "0", "/", ""}}},
      {"{x:a(b)y}*", {{Regexp, "b", ZeroOrMore, "a", "x", "y"}}},
      // Braces without a modifier are plain text and join the text around them.
      {"a{bc}d", {{FixedText, "abcd", None, "", "", ""}}},
      {"a{b}?c",
       {{FixedText, "a", None, "", "", ""},
        {FixedText, "b", Optional, "", "", ""},
        {FixedText, "c", None, "", "", ""}}},
      {"(a)(b)", {{Regexp, "a", None, "0", "", ""}, {Regexp, "b", None, "1", "", ""}}},
      // A regexp equal to the segment or full wildcard is that wildcard.
      {":foo([^\\/]+?)", {{SegmentWildcard, "", None, "foo", "", ""}}},
      {"x(.*)", {{FixedText, "x", None, "", "", ""}, {FullWildcard, "", None, "0", "", ""}}},
      {"/:a+", {{SegmentWildcard, "", OneOrMore, "a", "/", ""}}},
  };
  for (const auto& c : cases) {
    auto parts = parse_pattern_string(c.input, pathname_options(), identity);
    ASSERT_TRUE(parts) << c.input << ": " << parts.error();
    EXPECT_EQ(*parts, c.parts) << c.input;
  }
}

TEST(UrlPatternParser, Errors) {
  for (std::string_view input : {"/:a/:a", "{a", "a}", "((", "?", "{a{b}}", "/(\\d", ":"}) {
    EXPECT_FALSE(parse_pattern_string(input, pathname_options(), identity)) << input;
  }
  // The encoding callback's failure is the parser's failure, for fixed text and for prefixes.
  const EncodingCallback refuse_x =
      [](std::string_view s) -> std::expected<std::string, std::string> {
    if (s.find('x') != std::string_view::npos) return std::unexpected("no x");
    return std::string(s);
  };
  EXPECT_EQ(parse_pattern_string("abx", default_options(), refuse_x).error(), "no x");
  EXPECT_EQ(parse_pattern_string("{x:name}", default_options(), refuse_x).error(), "no x");
  EXPECT_TRUE(parse_pattern_string("ab:name", default_options(), refuse_x));
}

TEST(UrlPatternParser, RegularExpressionsAndNames) {
  const struct {
    std::string_view input;
    Options options;
    std::string_view regexp;
    std::vector<std::string> names;
  } cases[] = {
      {"/foo/:bar", pathname_options(), "^\\/foo(?:\\/([^\\/]+?))$", {"bar"}},
      {"/foo/:bar?", pathname_options(), "^\\/foo(?:\\/([^\\/]+?))?$", {"bar"}},
      {"/foo/*", pathname_options(), "^\\/foo(?:\\/(.*))$", {"0"}},
      {"/:bar+", pathname_options(), "^(?:\\/((?:[^\\/]+?)(?:\\/(?:[^\\/]+?))*))$", {"bar"}},
      {"/:bar*", pathname_options(), "^(?:\\/((?:[^\\/]+?)(?:\\/(?:[^\\/]+?))*))?$", {"bar"}},
      {"{x:a(b)y}*", default_options(), "^(?:x((?:b)(?:yx(?:b))*)y)?$", {"a"}},
      {"{a.b}?", default_options(), "^(?:a\\.b)?$", {}},
      {"(\\d+)", default_options(), "^(\\d+)$", {"0"}},
      {"*", default_options(), "^(.*)$", {"0"}},
      {"(foo)+", default_options(), "^((?:foo)+)$", {"0"}},
      {":sub.example.com", hostname_options(), "^([^\\.]+?)\\.example\\.com$", {"sub"}},
      {"", default_options(), "^$", {}},
  };
  for (const auto& c : cases) {
    auto parts = parse_pattern_string(c.input, c.options, identity);
    ASSERT_TRUE(parts) << c.input;
    auto [regexp, names] = generate_regular_expression_and_name_list(*parts, c.options);
    EXPECT_EQ(regexp, c.regexp) << c.input;
    EXPECT_EQ(names, c.names) << c.input;
  }
}

TEST(UrlPatternParser, PatternStrings) {
  const struct {
    std::string_view input;
    Options options;
    std::string_view normalized;
  } cases[] = {
      {"/foo/:bar", pathname_options(), "/foo/:bar"},
      {"/:id(\\d+)", pathname_options(), "/:id(\\d+)"},
      {"/(.*)", pathname_options(), "/*"},
      {"/foo/{bar}", pathname_options(), "/foo/bar"},
      {"/foo{/bar}?", pathname_options(), "/foo{/bar}?"},
      {"(foo)(.*)", default_options(), "(foo)(.*)"},
      {"(foo)?(.*)", default_options(), "(foo)?*"},
      {"{:foo}bar", default_options(), "{:foo}bar"},
      {":foo([^\\/]+?)", pathname_options(), ":foo"},
      {"([^\\/]+?)", pathname_options(), "([^\\/]+?)"},
      {"a\\:b\\*", default_options(), "a\\:b\\*"},
      {"{x:a(b)y}*", default_options(), "{x:a(b)y}*"},
      // A group right after fixed text ending in the prefix character keeps its braces, or it
      // would read back as a group with that prefix.
      {"/{:id}", pathname_options(), "/{:id}"},
      {"/foo/{:id}?", pathname_options(), "/foo/{:id}?"},
  };
  for (const auto& c : cases) {
    auto parts = parse_pattern_string(c.input, c.options, identity);
    ASSERT_TRUE(parts) << c.input;
    EXPECT_EQ(generate_pattern_string(*parts, c.options), c.normalized) << c.input;
  }
}

TEST(UrlPatternParser, Escaping) {
  EXPECT_EQ(escape_regexp_string("a.b+c*d?e^f$g{h}i(j)k[l]m|n/o\\p-q"),
            "a\\.b\\+c\\*d\\?e\\^f\\$g\\{h\\}i\\(j\\)k\\[l\\]m\\|n\\/o\\\\p-q");
  EXPECT_EQ(escape_pattern_string("a+b*c?d:e{f}g(h)i\\j/k.l"),
            "a\\+b\\*c\\?d\\:e\\{f\\}g\\(h\\)i\\\\j/k.l");
  EXPECT_EQ(generate_segment_wildcard_regexp(pathname_options()), "[^\\/]+?");
  EXPECT_EQ(generate_segment_wildcard_regexp(hostname_options()), "[^\\.]+?");
  EXPECT_EQ(generate_segment_wildcard_regexp(default_options()), "[^]+?");
}

}  // namespace
}  // namespace vumak::url::pattern
