#include "persian_locale.h"

#include <gtest/gtest.h>

namespace vumak::signin {
namespace {

TEST(PersianLocale, Codes) {
  const struct {
    std::string_view locale;
    bool persian;
  } cases[] = {
      {"fa_IR.UTF-8", true}, {"fa-IR", true},  {"FA", true},          {"Fa", true},
      {" fa ", true},        {"fas", true},    {"PER", true},         {"Pes", true},
      {"prs", true},         {"fa@latin", true}, {"far", false},      {"f", false},
      {"farsi", false},      {"persian", false}, {"en_US.UTF-8", false}, {"C", false},
      {"", false},           {"   ", false},  {"fa:en", false},       {"f\xC3\xA1", false},
      {"\xEF\xBD\x86\xEF\xBD\x81", false},  // full-width "fa" is not ASCII
  };
  for (const auto& c : cases) EXPECT_EQ(is_persian_locale(c.locale), c.persian) << c.locale;
}

}  // namespace
}  // namespace vumak::signin
