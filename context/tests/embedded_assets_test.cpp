/*
 * Checks the stub page against its source file, then the lookup and decoding rules with tables and
 * streams made here. Broken input is derived from the real compressed page, and ten_thousand_x
 * serves as a second valid stream with a known result.
 */
#include "vumak/context/embedded_assets.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <vector>

namespace vumak::context {
namespace {

// Binary mode keeps the comparison byte for byte. A file that cannot be opened reads as empty
// text, which then fails to match the page.
std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(EmbeddedAssets, TheStubPageDecompressesToTheSource) {
  const auto assets = program_assets();
  ASSERT_EQ(assets.entries().size(), 1u);
  EXPECT_EQ(assets.entries()[0].key, "/index.html");
  auto page = assets.get("/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(*page, read_file(VUMAK_STUB_PAGE));
  EXPECT_TRUE(page->starts_with("<!doctype html>\n"));
  EXPECT_NE(page->find("<html><body></body></html>"), std::string::npos);
  EXPECT_EQ(page->find("<script"), std::string::npos);
  // Kept compressed in the program.
  EXPECT_LT(assets.entries()[0].compressed.size(), page->size());
}

TEST(EmbeddedAssets, LookupIsByExactKey) {
  const auto assets = program_assets();
  // Near misses of the real key: no leading slash, a letter short, other case, a trailing slash,
  // the bare root and nothing. None is normalised into a match.
  for (const char* key : {"index.html", "/index.htm", "/INDEX.HTML", "/index.html/", "/", ""}) {
    EXPECT_FALSE(assets.get(key).has_value()) << key;
  }
}

// "x" * 10000, compressed by `brotli`: one meta-block with a long repeat.
const std::vector<std::uint8_t> ten_thousand_x{0x1f, 0x0f, 0x27, 0xf8, 0x25, 0xf0, 0xe2,
                                               0xb1, 0x40, 0x20, 0xd9, 0x03, 0x00};

TEST(EmbeddedAssets, EachLookupDecompressesTheStoredBytesAnew) {
  // The span outlives the temporary EmbeddedAssets because it points at static program data. The
  // array itself is local and not const, so its entry can be swapped under the view.
  std::array<Asset, 1> entries{{{"/index.html", program_assets().entries()[0].compressed}}};
  const EmbeddedAssets assets(entries);
  const auto first = assets.get("/index.html");
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->starts_with("<!doctype html>\n"));
  // Nothing is kept from the first lookup: the second decodes what is stored now.
  entries[0].compressed = ten_thousand_x;
  EXPECT_EQ(assets.get("/index.html"), std::string(10000, 'x'));
}

TEST(Brotli, BrokenStreamsCountAsMissing) {
  const auto good = program_assets().entries()[0].compressed;
  // Without its last three bytes the stream never reaches its end, so the decoder asks for input
  // that is not there.
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 3);
  std::vector<std::uint8_t> trailing(good.begin(), good.end());
  // Here the decoder itself succeeds; the one byte left over is what makes the result a failure.
  trailing.push_back(0);
  const std::vector<std::uint8_t> garbage{0xff, 0xff, 0xff, 0xff};
  EXPECT_FALSE(brotli_decompress(truncated).has_value());
  EXPECT_FALSE(brotli_decompress(trailing).has_value());
  EXPECT_FALSE(brotli_decompress(garbage).has_value());
  EXPECT_FALSE(brotli_decompress({}).has_value());

  const std::array<Asset, 1> broken{{{"/index.html", garbage}}};
  // Through get(), a known key with undecodable bytes gives the same empty result as a missing
  // key.
  EXPECT_FALSE(EmbeddedAssets(broken).get("/index.html").has_value());
}

TEST(Brotli, LargerThanOneChunk) {
  // 13 compressed bytes grow to 10000, past two full chunks of 4096, so the loop has to go round
  // and join the pieces in order.
  auto text = brotli_decompress(ten_thousand_x);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, std::string(10000, 'x'));
}

}  // namespace
}  // namespace vumak::context
