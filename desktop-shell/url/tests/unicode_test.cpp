#include "vumak/url/unicode.h"

#include <gtest/gtest.h>

namespace vumak::text {
namespace {

TEST(UnicodeText, TrimWhiteSpace) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"", ""},
      {"  a b  ", "a b"},
      {"\t\n\r\v\f x", "x"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},  // NO-BREAK SPACE and IDEOGRAPHIC SPACE
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // ZERO WIDTH SPACE is not White_Space
      {"x\xC2\x85", "x"},                  // NEXT LINE
      {"\xFF x \xFF", "\xFF x \xFF"},      // stray bytes stop the trim
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

TEST(UnicodeText, FirstScalarsCountsCharactersNotBytes) {
  EXPECT_EQ(first_scalars("abc", 2), "ab");
  EXPECT_EQ(first_scalars("abc", 10), "abc");
  EXPECT_EQ(first_scalars("\xD8\xA7\xD9\x88x", 2), "\xD8\xA7\xD9\x88");
  EXPECT_EQ(first_scalars("\xF0\x9F\x98\x80y", 1), "\xF0\x9F\x98\x80");
}

TEST(UnicodeText, Utf8Validity) {
  EXPECT_TRUE(is_valid_utf8("plain \xD8\xA7"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
}

TEST(UnicodeText, InvalidUtf8IsReplacedAsTheEncodingStandardDecodes) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    std::string_view bytes;
    std::string valid;
  } cases[] = {
      {"a\xFFz", "a" + fffd + "z"},
      // A lead byte and the continuation bytes that fit it are one maximal subpart.
      {"\xEB\x8D\xD3\xC5\x97", fffd + fffd + "\xC5\x97"},
      {"\xF0\x9F\x98", fffd},
      {"\xF0\x9F\x98x", fffd + "x"},
      {"\xC0\xAF", fffd + fffd},
      {"\xED\xA0\x80", fffd + fffd + fffd},
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"\x80\x80", fffd + fffd},
      {"plain \xD8\xA7", "plain \xD8\xA7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_valid_utf8(c.bytes), c.valid) << testing::PrintToString(std::string(c.bytes));
  }
}

}  // namespace
}  // namespace vumak::text
