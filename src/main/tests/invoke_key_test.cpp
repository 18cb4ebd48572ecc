/*
 * Checks the Z85 encoder, which writes every 4 bytes as 5 characters, and the invoke keys, which
 * are 20 characters of the same alphabet.
 */
#include "invoke_key.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace vumak::app {
namespace {

TEST(Z85, TheStandardsExample) {
  const std::vector<std::uint8_t> bytes{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(bytes), "HelloWorld");
}

TEST(Z85, Extremes) {
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{0, 0, 0, 0}), "00000");
  // The largest group, 4294967295, has 82 as its first base-85 digit, which is "%".
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{0xff, 0xff, 0xff, 0xff}), "%nSc0");
  // No bytes and a wrong length both give an empty text, so the result alone does not tell them
  // apart.
  EXPECT_EQ(z85_encode({}), "");
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{1, 2, 3}), "");  // not a multiple of 4
}

TEST(InvokeKey, TwentyZ85CharactersFreshEachTime) {
  const std::string alphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    auto key = make_invoke_key();
    ASSERT_TRUE(key.has_value()) << key.error();
    EXPECT_EQ(key->size(), 20u);
    EXPECT_EQ(key->find_first_not_of(alphabet), std::string::npos) << *key;
    seen.insert(*key);
  }
  // The set drops duplicates, so a size of 20 proves that the keys all differ.
  EXPECT_EQ(seen.size(), 20u);
}

}  // namespace
}  // namespace vumak::app
