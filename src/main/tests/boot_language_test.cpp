#include "boot_language.h"

#include <gtest/gtest.h>

namespace vumak::app {
namespace {

using std::nullopt;

struct Case {
  const char* name;
  LocaleEnv env;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
  std::string language;
};

class BootLanguage : public testing::TestWithParam<Case> {};

TEST_P(BootLanguage, FromTheLocale) {
  EXPECT_EQ(boot_language(GetParam().env), GetParam().language);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BootLanguage,
    testing::Values(
        Case{"lc_all_persian", {nullopt, "fa_IR.UTF-8", nullopt, nullopt}, "fa"},
        Case{"c_utf8_gives_nothing", {nullopt, nullopt, nullopt, "C.UTF-8"}, ""},
        Case{"three_letters_skip_to_next", {nullopt, nullopt, "ENG", "de_DE"}, "de"},
        Case{"dash_and_upper_case", {nullopt, nullopt, nullopt, "De-AT"}, "de"},
        Case{"at_sign", {nullopt, nullopt, nullopt, "sr@latin"}, "sr"},
        Case{"dot", {nullopt, nullopt, nullopt, "en.UTF-8"}, "en"},
        Case{"whole_value", {nullopt, nullopt, nullopt, "FR"}, "fr"},
        Case{"language_not_used", {"fa", nullopt, nullopt, nullopt}, ""},
        Case{"no_trimming", {nullopt, " fa", nullopt, nullopt}, ""},
        Case{"order_lc_all_first", {nullopt, "it_IT", "es_ES", "pt_PT"}, "it"},
        Case{"empty_skipped", {nullopt, "", "", "ru_RU"}, "ru"},
        Case{"nothing", {nullopt, nullopt, nullopt, nullopt}, ""},
        // Full Unicode lower-casing; two bytes is the rule, not two characters.
        Case{"non_ascii_two_bytes", {nullopt, nullopt, nullopt, "\xC3\x89"}, "\xC3\xA9"},
        Case{"non_ascii_two_chars_too_long", {nullopt, nullopt, nullopt, "\xC3\x89X"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vumak::app
