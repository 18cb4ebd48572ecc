#include "vumak/url/label_glob.h"

#include <gtest/gtest.h>

namespace vumak::url {
namespace {

TEST(LabelGlob, WholeLabelCaseSensitive) {
  const struct {
    std::string_view glob, label;
    bool matches;
  } cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "xmain", false},
      {"main", "", false},
      {"private-*", "private-", true},
      {"private-*", "private-x", true},
      {"private-*", "private-a-b*c", true},
      {"private-*", "Private-x", false},
      {"private-*", "xprivate-", false},
      {"private-*", "private", false},
      {"vumak-battle-*", "vumak-battle-7", true},
      {"vumak-battle-*", "vumak-game", false},
      {"*", "", true},
      {"*", "anything", true},
      {"*-end", "x-end", true},
      {"*-end", "-end", true},
      {"*-end", "x-endx", false},
      {"a*b*c", "abc", true},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "acb", false},
      {"a*bc*bc", "abcbc", true},
      {"a*a", "a", false},  // the two runs cannot share the one "a"
      {"**", "x", true},
      {"\xC3\xA9*", "\xC3\xA9t\xC3\xA9", true},  // code points, not bytes
      {"\xC3\xA9*", "E\xCC\x81t", false},        // no normalization
      {"*", "\xFF", false},                      // not a label at all
  };
  for (const auto& c : cases) {
    auto glob = LabelGlob::compile(c.glob);
    ASSERT_TRUE(glob) << c.glob;
    EXPECT_EQ(glob->matches(c.label), c.matches) << c.glob << " vs " << c.label;
  }
}

TEST(LabelGlob, KeepsSourceAndRejectsInvalidText) {
  auto glob = LabelGlob::compile("vumak-battle-*");
  ASSERT_TRUE(glob);
  EXPECT_EQ(glob->source(), "vumak-battle-*");
  EXPECT_FALSE(LabelGlob::compile("bad\xC0\xAF"));
}

}  // namespace
}  // namespace vumak::url
