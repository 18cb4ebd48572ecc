/*
 * Tests the Base64 decoder with a table of hand-written texts and with round trips through a
 * separate reference encoder. The table fixes the lenient parts, such as missing padding, skipped
 * white space and an early "=", as well as the rejected bytes.
 */
#include "base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "encode_base64.h"

namespace vumak::app {
namespace {

// Puts a failure in angle brackets so that one expected column can hold both results and errors.
std::string decoded(std::string_view text) {
  auto bytes = decode_base64(text);
  if (!bytes) return "<" + bytes.error() + ">";
  return std::string(bytes->begin(), bytes->end());
}

TEST(DecodeBase64, Cases) {
  struct Case {
    std::string_view text;
    std::string_view bytes;  // "<bad base64>" for the failure
  };
  const Case cases[] = {
      {"", ""},
      {"QUJD", "ABC"},
      {"QUJD\n", "ABC"},
      {" Q\tU\rJ\nD ", "ABC"},
      {"QQ==", "A"},
      {"QQ", "A"},
      {"Q", ""},
      {"QUI", "AB"},
      {"QR", "A"},  // pending bits are dropped, not checked
      // "=" ends the text wherever it stands; what follows is not even looked at.
      {"QQ==QUJD", "A"},
      {"=", ""},
      {"=-", ""},
      {"QUJD=UJDQUJDQUJD", "ABC"},
      {"QUJDQUJDQ=JDQUJD", "ABCABC"},
      {"-", "<bad base64>"},
      {"_", "<bad base64>"},
      {"QUJD-", "<bad base64>"},
      {"QUJDQ-JDQUJD", "<bad base64>"},
      {"QUJD\vQUJD", "<bad base64>"},
      {"QUJ\x80", "<bad base64>"},
      {std::string_view("QU\0D", 4), "<bad base64>"},
      {"+/+/", "\xfb\xff\xbf"},
      {"AAAAAAAA////////", std::string_view("\0\0\0\0\0\0\xff\xff\xff\xff\xff\xff", 12)},
  };
  for (const auto& c : cases) {
    // Printing through GoogleTest escapes control bytes and NULs in the failing text.
    EXPECT_EQ(decoded(c.text), c.bytes) << "text: " << testing::PrintToString(std::string(c.text));
  }
}

TEST(DecodeBase64, RoundTripsEverySizeWithAndWithoutLineBreaks) {
  // The fixed seed makes a failing size repeat with the same bytes.
  std::mt19937 random(7);
  // Consecutive sizes cover all three remainders modulo 3, so texts with no, one and two "=" all
  // occur.
  for (std::size_t size = 0; size <= 200; ++size) {
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    const std::string text = encode_base64(bytes);
    std::string wrapped;  // MIME style, with CR LF every 76 characters
    for (std::size_t i = 0; i < text.size(); i += 76) wrapped += text.substr(i, 76) + "\r\n";
    for (const std::string& t : {text, wrapped}) {
      auto out = decode_base64(t);
      ASSERT_TRUE(out) << size;
      EXPECT_EQ(std::string(out->begin(), out->end()), bytes) << "size " << size;
    }
  }
}

}  // namespace
}  // namespace vumak::app
