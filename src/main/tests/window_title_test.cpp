#include "window_title.h"

#include <gtest/gtest.h>

namespace vumak::app {
namespace {

struct Case {
  const char* name;
  LocaleEnv env;
  std::string_view title;
};

class WindowTitle : public testing::TestWithParam<Case> {};

TEST_P(WindowTitle, FollowsTheLocale) { EXPECT_EQ(window_title(GetParam().env), GetParam().title); }

INSTANTIATE_TEST_SUITE_P(
    Rules, WindowTitle,
    testing::Values(
        Case{"nothing_set", {}, english_title},
        Case{"lang_persian", {.lang = "fa_IR.UTF-8"}, persian_title},
        Case{"lang_english", {.lang = "en_US.UTF-8"}, english_title},
        Case{"c_locale_ignores_language", {.language = "fa", .lc_all = "C"}, english_title},
        Case{"posix_locale", {.language = "fa", .lang = "POSIX"}, english_title},
        Case{"c_utf8_locale", {.language = "fa", .lang = "C.UTF-8"}, english_title},
        Case{"language_list_first_wins",
             {.language = "fa:en", .lang = "en_US.UTF-8"},
             persian_title},
        Case{"language_list_english_first",
             {.language = "en:fa", .lang = "fa_IR.UTF-8"},
             english_title},
        Case{"language_blank_entries_skipped",
             {.language = " : :fa", .lang = "en_US"},
             persian_title},
        Case{"language_all_blank_uses_locale", {.language = " : ", .lang = "fa_IR"}, persian_title},
        Case{"language_without_locale", {.language = "fa"}, english_title},
        Case{"blank_lc_all_skipped",
             {.lc_all = "  ", .lc_messages = "fa_IR.UTF-8", .lang = "en_US.UTF-8"},
             persian_title},
        Case{"lc_all_before_lang", {.lc_all = "en_US.UTF-8", .lang = "fa_IR.UTF-8"}, english_title},
        Case{"lc_messages_before_lang", {.lc_messages = "pes", .lang = "en_US"}, persian_title},
        Case{"trimmed_locale", {.lang = " fa "}, persian_title},
        Case{"c_after_trim", {.language = "fa", .lc_all = " C "}, english_title},
        // Only "C." counts as the C locale: a language beginning with C is a locale like any other.
        Case{"c_dot_prefix_only", {.language = "fa", .lang = "Ca_ES"}, persian_title},
        Case{"persian_codes", {.language = "prs", .lang = "en_US"}, persian_title}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowTitle, Texts) {
  EXPECT_EQ(english_title, "Ostrel");
  EXPECT_EQ(persian_title.size(), 12u);
  EXPECT_EQ(persian_title, "\xD8\xA7\xD9\x88\xD8\xB3\xD8\xAA\xD8\xB1\xD9\x84");
}

}  // namespace
}  // namespace vumak::app
