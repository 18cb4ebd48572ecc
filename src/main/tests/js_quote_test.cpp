/*
 * Pins how js_quote turns UTF-8 text into a double-quoted JavaScript string literal, with one
 * named case for each rule.
 */
#include "js_quote.h"

#include <gtest/gtest.h>

namespace vumak::app {
namespace {

struct Case {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string input;
  std::string quoted;
};

class JsQuote : public testing::TestWithParam<Case> {};

TEST_P(JsQuote, Escapes) { EXPECT_EQ(js_quote(GetParam().input), GetParam().quoted); }

INSTANTIATE_TEST_SUITE_P(
    Rules, JsQuote,
    testing::Values(Case{"empty", "", R"("")"},
                    Case{"plain_address",
                         "https://app.vumak.example/app/ostrel?standalone=1&sv=1.0.0.2",
                         R"("https://app.vumak.example/app/ostrel?standalone=1&sv=1.0.0.2")"},
                    Case{"backslash_and_quotes", R"(a\b"c'd)", R"("a\\b\"c'd")"},
                    Case{"short_escapes", std::string("\t\r\n\0x", 5), R"("\t\r\n\0x")"},
                    Case{"other_controls", "\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
                    Case{"space_stays", "a b", R"("a b")"},
                    Case{"non_ascii_letters_stay", "\xD8\xA7\xD9\x88 \xC3\xA9",
                         "\"\xD8\xA7\xD9\x88 \xC3\xA9\""},
                    Case{"line_separator", "\xE2\x80\xA8", R"("\u{2028}")"},
                    Case{"no_break_space", "\xC2\xA0", R"("\u{a0}")"},
                    Case{"format_char", "\xE2\x80\x8B", R"("\u{200b}")"},
                    Case{"private_use", "\xEE\x80\x80", R"("\u{e000}")"},
                    Case{"emoji_stays", "\xF0\x9F\x94\x94", "\"\xF0\x9F\x94\x94\""},
                    Case{"script_end_tag_stays", "</script>", R"("</script>")"},
                    Case{"invalid_utf8_replaced", "a\xff", "\"a\xEF\xBF\xBD\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vumak::app
