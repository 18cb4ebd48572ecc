#include <gtest/gtest.h>

#include "vumak/url/url_pattern.h"

namespace vumak::url::pattern {
namespace {

using enum TokenType;

std::string describe(const std::vector<Token>& tokens) {
  static constexpr const char* kNames[] = {"open",    "close",    "regexp",   "name", "char",
                                           "escaped", "modifier", "asterisk", "end",  "invalid"};
  std::string s;
  for (const auto& t : tokens) {
    s += std::string(kNames[static_cast<int>(t.type)]) + "@" + std::to_string(t.index) + "'" +
         t.value + "' ";
  }
  return s;
}

TEST(UrlPatternTokenizer, StrictTokens) {
  const struct {
    std::string_view input;
    std::vector<Token> tokens;
  } cases[] = {
      {"", {{End, 0, ""}}},
      {"/:foo(bar)?*",
       {{Char, 0, "/"},
        {Name, 1, "foo"},
        {Regexp, 5, "bar"},
        {OtherModifier, 10, "?"},
        {Asterisk, 11, "*"},
        {End, 12, ""}}},
      {"{a}+",
       {{Open, 0, "{"}, {Char, 1, "a"}, {Close, 2, "}"}, {OtherModifier, 3, "+"}, {End, 4, ""}}},
      {"\\:x", {{EscapedChar, 0, ":"}, {Char, 2, "x"}, {End, 3, ""}}},
      // A name ends at the first character that cannot continue an identifier.
      {":a-b", {{Name, 0, "a"}, {Char, 2, "-"}, {Char, 3, "b"}, {End, 4, ""}}},
      {":$_\xC3\xA9", {{Name, 0, "$_\xC3\xA9"}, {End, 5, ""}}},
      // Groups inside a regexp must be "(?" groups; escapes and nesting are kept.
      {"((?:a)\\))", {{Regexp, 0, "(?:a)\\)"}, {End, 9, ""}}},
      // Indexes count bytes of UTF-8.
      {"\xC3\xA9*", {{Char, 0, "\xC3\xA9"}, {Asterisk, 2, "*"}, {End, 3, ""}}},
  };
  for (const auto& c : cases) {
    auto tokens = tokenize(c.input, TokenizePolicy::Strict);
    ASSERT_TRUE(tokens) << c.input << ": " << tokens.error();
    EXPECT_EQ(*tokens, c.tokens) << c.input << " gave " << describe(*tokens);
  }
}

TEST(UrlPatternTokenizer, StrictErrorsAndLenientInvalidChars) {
  // Each input is an error under the strict policy; the lenient policy marks the offending
  // character invalid and goes on after it.
  const struct {
    std::string_view input;
    std::vector<Token> lenient;
  } cases[] = {
      {"a\\", {{Char, 0, "a"}, {InvalidChar, 1, "\\"}, {End, 2, ""}}},
      {":", {{InvalidChar, 0, ":"}, {End, 1, ""}}},
      {":1", {{InvalidChar, 0, ":"}, {Char, 1, "1"}, {End, 2, ""}}},
      {"(a", {{InvalidChar, 0, "("}, {Char, 1, "a"}, {End, 2, ""}}},
      {"()", {{InvalidChar, 0, "("}, {Char, 1, ")"}, {End, 2, ""}}},
      {"(?a)",
       {{InvalidChar, 0, "("},
        {OtherModifier, 1, "?"},
        {Char, 2, "a"},
        {Char, 3, ")"},
        {End, 4, ""}}},
      // The lenient policy retries after the "(": here the inner group is a regexp of its own.
      {"(a(b))",
       {{InvalidChar, 0, "("}, {Char, 1, "a"}, {Regexp, 2, "b"}, {Char, 5, ")"}, {End, 6, ""}}},
      {"(\xC3\xA9)", {{InvalidChar, 0, "("}, {Char, 1, "\xC3\xA9"}, {Char, 3, ")"}, {End, 4, ""}}},
      {"(a\\", {{InvalidChar, 0, "("}, {Char, 1, "a"}, {InvalidChar, 2, "\\"}, {End, 3, ""}}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(tokenize(c.input, TokenizePolicy::Strict)) << c.input;
    auto lenient = tokenize(c.input, TokenizePolicy::Lenient);
    ASSERT_TRUE(lenient) << c.input;
    EXPECT_EQ(*lenient, c.lenient) << c.input << " gave " << describe(*lenient);
  }
}

TEST(UrlPatternTokenizer, NameCodePoints) {
  const struct {
    char32_t cp;
    bool first, valid;
  } cases[] = {
      {U'a', true, true},     {U'$', true, true},     {U'_', true, true},
      {U'1', true, false},    {U'1', false, true},    {0x200C, false, true},  // ZWNJ continues
      {0x200C, true, false},  {0x1F6B2, true, false}, {0x2118, true, true},   // Other_ID_Start
      {0xE0100, false, true}, {U'-', false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_name_code_point(c.cp, c.first), c.valid)
        << std::hex << static_cast<std::uint32_t>(c.cp) << " first=" << c.first;
  }
}

}  // namespace
}  // namespace vumak::url::pattern
