// The ECMAScript ("v" flag) to PCRE2 translation, checked by what the translated expressions
// match: the cases are where the two dialects differ.
#include <gtest/gtest.h>

#include "../src/url_pattern_internal.h"

namespace vumak::url::pattern {
namespace {

using detail::Regexp;

TEST(UrlPatternRegexp, MatchesAsEcmaScript) {
  const struct {
    std::string_view source;
    bool ignore_case;
    std::string_view subject;
    bool matches;
  } cases[] = {
      {"^\\d+$", false, "123", true},
      {"^\\d+$", false, "\xD9\xA1\xD9\xA2", false},  // ARABIC-INDIC digits are not \d
      {"^\\w+$", false, "abc_9", true},
      {"^\\w$", false, "\xC3\xA9", false},
      {"^\\s$", false, "\xE3\x80\x80", true},  // IDEOGRAPHIC SPACE
      {"^\\s$", false, "\xC2\x85", false},     // NEXT LINE is no white space here
      {"^.$", false, "\n", false},
      {"^.$", false, "\xE2\x80\xA8", false},  // LINE SEPARATOR
      {"^.$", false, "\xC3\xA9", true},
      {"^(?s:.)$", false, "\n", true},
      {"^a$", false, "a\n", false},  // "$" is the end, not a final newline
      {"^[[a-z]--[aeiou]]+$", false, "bcd", true},
      {"^[[a-z]--[aeiou]]+$", false, "bad", false},
      {"^[\\w&&\\d]$", false, "5", true},
      {"^[\\w&&\\d]$", false, "a", false},
      {"^[\\q{abc|d}x]$", false, "abc", true},
      {"^[\\q{abc|d}x]$", false, "d", true},
      {"^[\\q{abc|d}x]$", false, "ab", false},
      {"^\\p{L}+$", false, "h\xC3\xA9llo", true},
      {"^\\p{L}+$", false, "h3", false},
      {"^\\p{Script=Greek}$", false, "\xCE\xB1", true},
      {"^\\p{sc=Greek}$", false, "a", false},
      {"^\\P{Lu}$", false, "a", true},
      {"^\\P{Lu}$", false, "A", false},
      {"^[a-z]+$", true, "ABC", true},
      {"^[^a]$", true, "A", false},
      {"^[\\w--a]$", true, "A", false},    // sets are case-folded before subtracting
      {"^\\W$", true, "\xC5\xBF", false},  // LATIN SMALL LETTER LONG S is a word character
      {"^(?i:a)b$", false, "Ab", true},
      {"^(?i:a)b$", false, "AB", false},
      {"^foo\\b.*$", false, "foo bar", true},
      {"^foo\\b.*$", false, "foobar", false},
      {"^(a)?\\1b$", false, "b", true},  // a group that did not match is empty
      {"^(?<x>a)\\k<x>$", false, "aa", true},
      {"^\\u{1F6B2}\\uD83D\\uDEB2$", false, "\xF0\x9F\x9A\xB2\xF0\x9F\x9A\xB2", true},
      {"^\\x41\\cJ\\0$", false, std::string_view("A\n\0", 3), true},
      {"^a[]?$", false, "a", true},
      {"^[^]$", false, "\n", true},
      {"^(?:ab|a)(?=b)", false, "ab", true},
  };
  for (const auto& c : cases) {
    auto re = Regexp::compile(c.source, c.ignore_case);
    ASSERT_TRUE(re) << c.source << ": " << re.error();
    EXPECT_EQ(re->match(c.subject), c.matches) << c.source << " on \"" << c.subject << "\"";
  }
}

TEST(UrlPatternRegexp, CapturesKeepSourceNumbering) {
  // An optional group that can only match empty at the end is skipped, not matched empty.
  auto re = Regexp::compile("^(.*)(.*)?$", false);
  ASSERT_TRUE(re);
  Regexp::Captures captures;
  ASSERT_TRUE(re->match("ab", &captures));
  ASSERT_EQ(captures.size(), 3u);
  EXPECT_EQ(captures[1], "ab");
  EXPECT_EQ(captures[2], std::nullopt);

  re = Regexp::compile("^(?:(x)|(y))(z)?$", false);
  ASSERT_TRUE(re);
  ASSERT_TRUE(re->match("y", &captures));
  EXPECT_EQ(captures, (Regexp::Captures{"y", std::nullopt, "y", std::nullopt}));

  auto translated = translate_ecmascript_regexp("^(.*)?(a)$", false);
  ASSERT_TRUE(translated);
  EXPECT_EQ(translated->capture_count, 3u);  // the guard of the first group adds one
  EXPECT_EQ(translated->group_numbers, (std::vector<std::size_t>{2, 3}));
}

TEST(UrlPatternRegexp, Translation) {
  const struct {
    std::string_view source, pcre2;
  } cases[] = {
      {"[^\\/]+?", "[^\\x{2f}]+?"},
      {"^(.*)$", "\\A([^\\x{a}\\x{d}\\x{2028}\\x{2029}]*)\\z"},
      {"\\d{2,}", "[\\x{30}-\\x{39}]{2,}"},
      {"a|b", "a|b"},
  };
  for (const auto& c : cases) {
    auto translated = translate_ecmascript_regexp(c.source, false);
    ASSERT_TRUE(translated) << c.source;
    EXPECT_EQ(translated->pcre2, c.pcre2) << c.source;
  }
}

TEST(UrlPatternRegexp, RejectsWhatTheVFlagRejects) {
  for (std::string_view source :
       {"\\m",      "(?R)",      "\\H",         "\\A",      "a{2,1}",  "(?<a>x)(?<a>y)",
        "\\k<b>",   "(a)\\2",    "]",           "}",        "{",       "a{",
        "a**",      "(?=a)*",    "^*",          "[a-&]",    "[(]",     "[a&&&b]",
        "[a-z&&b]", "[a&&b--c]", "[^\\q{ab}]",  "\\p{Foo}", "\\p{lu}", "\\P{RGI_Emoji}",
        "\\00",     "\\-",       "(?ii:a)",     "(?-:a)",   "(?x:a)",  "(",
        "a)",       "[a",        "\\u{110000}", "\\x4",     "\\c1",    "(?<1a>x)",
        "a{70000}"}) {
    EXPECT_FALSE(translate_ecmascript_regexp(source, false)) << source;
  }
  // Deep nesting is refused, not recursed into.
  EXPECT_FALSE(
      translate_ecmascript_regexp(std::string(100000, '(') + std::string(100000, ')'), false));
  EXPECT_FALSE(
      translate_ecmascript_regexp(std::string(100000, '[') + std::string(100000, ']'), false));
  EXPECT_TRUE(translate_ecmascript_regexp(std::string(100, '(') + std::string(100, ')'), false));

  // Valid ECMAScript that PCRE2 cannot express fails when compiled, with a reason.
  auto re = Regexp::compile("(?<=a+)b", false);
  ASSERT_FALSE(re);
  EXPECT_NE(re.error().find("not supported"), std::string::npos) << re.error();
}

}  // namespace
}  // namespace vumak::url::pattern
