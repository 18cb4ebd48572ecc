/*
 * Checks the language code derived from a set of locale variables, one named row per rule. A value
 * that gives no two-byte code is passed over for the next variable, so "ENG" followed by "de_DE"
 * gives "de".
 */
#include "boot_language.h"

#include <gtest/gtest.h>

namespace vumak::app {
namespace {

struct Case {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // Variables that a row doesn't name keep their defaults.
  LocaleEnv env;
  // Empty when no variable yields a language.
  std::string language;
};

class BootLanguage : public testing::TestWithParam<Case> {};

TEST_P(BootLanguage, FromTheLocale) {
  EXPECT_EQ(boot_language(GetParam().env), GetParam().language);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BootLanguage,
    testing::Values(
        Case{"lc_all_persian", {.lc_all = "fa_IR.UTF-8"}, "fa"},
        Case{"c_utf8_gives_nothing", {.lang = "C.UTF-8"}, ""},
        Case{"three_letters_skip_to_next", {.lc_messages = "ENG", .lang = "de_DE"}, "de"},
        Case{"dash_and_upper_case", {.lang = "De-AT"}, "de"},
        Case{"at_sign", {.lang = "sr@latin"}, "sr"}, Case{"dot", {.lang = "en.UTF-8"}, "en"},
        Case{"whole_value", {.lang = "FR"}, "fr"},
        Case{"language_not_used", {.language = "fa"}, ""},
        Case{"no_trimming", {.lc_all = " fa"}, ""},
        Case{"order_lc_all_first",
             {.lc_all = "it_IT", .lc_messages = "es_ES", .lang = "pt_PT"},
             "it"},
        Case{"empty_skipped", {.lc_all = "", .lc_messages = "", .lang = "ru_RU"}, "ru"},
        Case{"nothing", {}, ""},
        // Full Unicode lower-casing; two bytes is the rule, not two characters.
        Case{"non_ascii_two_bytes", {.lang = "\xC3\x89"}, "\xC3\xA9"},
        Case{"non_ascii_two_chars_too_long", {.lang = "\xC3\x89X"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vumak::app
