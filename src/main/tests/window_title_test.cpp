#include "window_title.h"

#include <gtest/gtest.h>

namespace vumak::app {
namespace {

using std::nullopt;

struct Case {
  const char* name;
  LocaleEnv env;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
  std::string_view title;
};

class WindowTitle : public testing::TestWithParam<Case> {};

TEST_P(WindowTitle, FollowsTheLocale) { EXPECT_EQ(window_title(GetParam().env), GetParam().title); }

INSTANTIATE_TEST_SUITE_P(
    Rules, WindowTitle,
    testing::Values(
        Case{"nothing_set", {nullopt, nullopt, nullopt, nullopt}, english_title},
        Case{"lang_persian", {nullopt, nullopt, nullopt, "fa_IR.UTF-8"}, persian_title},
        Case{"lang_english", {nullopt, nullopt, nullopt, "en_US.UTF-8"}, english_title},
        Case{"c_locale_ignores_language", {"fa", "C", nullopt, nullopt}, english_title},
        Case{"posix_locale", {"fa", nullopt, nullopt, "POSIX"}, english_title},
        Case{"c_utf8_locale", {"fa", nullopt, nullopt, "C.UTF-8"}, english_title},
        Case{"language_list_first_wins", {"fa:en", nullopt, nullopt, "en_US.UTF-8"}, persian_title},
        Case{"language_list_english_first",
             {"en:fa", nullopt, nullopt, "fa_IR.UTF-8"},
             english_title},
        Case{
            "language_blank_entries_skipped", {" : :fa", nullopt, nullopt, "en_US"}, persian_title},
        Case{"language_all_blank_uses_locale", {" : ", nullopt, nullopt, "fa_IR"}, persian_title},
        Case{"language_without_locale", {"fa", nullopt, nullopt, nullopt}, english_title},
        Case{"blank_lc_all_skipped", {nullopt, "  ", "fa_IR.UTF-8", "en_US.UTF-8"}, persian_title},
        Case{"lc_all_before_lang", {nullopt, "en_US.UTF-8", nullopt, "fa_IR.UTF-8"}, english_title},
        Case{"lc_messages_before_lang", {nullopt, nullopt, "pes", "en_US"}, persian_title},
        Case{"trimmed_locale", {nullopt, nullopt, nullopt, " fa "}, persian_title},
        Case{"c_after_trim", {"fa", " C ", nullopt, nullopt}, english_title},
        Case{"c_dot_prefix_only", {nullopt, nullopt, nullopt, "Ca_ES"}, english_title},
        Case{"persian_codes", {"prs", nullopt, nullopt, "en_US"}, persian_title}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowTitle, Texts) {
  EXPECT_EQ(english_title, "Ostrel");
  EXPECT_EQ(persian_title.size(), 12u);
  EXPECT_EQ(persian_title, "\xD8\xA7\xD9\x88\xD8\xB3\xD8\xAA\xD8\xB1\xD9\x84");
}

}  // namespace
}  // namespace vumak::app
