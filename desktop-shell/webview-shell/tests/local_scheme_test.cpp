#include "vumak/shell/local_scheme.h"

#include <gtest/gtest.h>

#include <map>

namespace vumak::shell {
namespace {

// Exactly one slash stands between host and path, whether the argument brings its own or not.
TEST(LocalScheme, PageAddresses) {
  EXPECT_EQ(local_page_url("index.html"), "app://localhost/index.html");
  EXPECT_EQ(local_page_url("/a/b"), "app://localhost/a/b");
  EXPECT_EQ(local_page_url(""), "app://localhost/");
}

// Scheme and host must both match, and text that does not parse as an address is not local.
TEST(LocalScheme, LocalAddresses) {
  EXPECT_TRUE(is_local_address("app://localhost/"));
  EXPECT_TRUE(is_local_address("app://localhost/x?y#z"));
  EXPECT_FALSE(is_local_address("app://otherhost/"));
  EXPECT_FALSE(is_local_address("https://localhost/"));
  EXPECT_FALSE(is_local_address("not a url"));
}

struct CandidateCase {
  const char* path;
  std::vector<std::string> keys;
};

class AssetCandidates : public testing::TestWithParam<CandidateCase> {};

TEST_P(AssetCandidates, TriesKeysInOrder) {
  // The whole list is compared, so order and repeats count. An empty path first becomes index.html
  // and is then treated like any other, which is why /index.html stands at both ends of its list.
  EXPECT_EQ(asset_candidates(GetParam().path), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    LookupOrder, AssetCandidates,
    testing::Values(
        CandidateCase{"",
                      {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
        CandidateCase{"/",
                      {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
        CandidateCase{"/about", {"/about", "/about.html", "/about/index.html", "/index.html"}},
        // One trailing slash only is dropped.
        CandidateCase{"/docs/", {"/docs", "/docs.html", "/docs/index.html", "/index.html"}},
        CandidateCase{"/docs//", {"/docs/", "/docs/.html", "/docs//index.html", "/index.html"}},
        // Decoded before the leading slash goes; bad UTF-8 becomes U+FFFD.
        CandidateCase{"/a%20b", {"/a b", "/a b.html", "/a b/index.html", "/index.html"}},
        CandidateCase{"/%2Fx", {"//x", "//x.html", "//x/index.html", "/index.html"}},
        CandidateCase{
            "/%FF",
            {"/\xEF\xBF\xBD", "/\xEF\xBF\xBD.html", "/\xEF\xBF\xBD/index.html", "/index.html"}}));

TEST(LocalScheme, ServesTheFirstKnownCandidate) {
  // std::less<> lets find take the string_view key directly.
  std::map<std::string, std::string, std::less<>> assets{{"/index.html", "stub"},
                                                         {"/about.html", "about"},
                                                         {"/docs/index.html", "docs"},
                                                         {"/app.js", "js"}};
  std::vector<std::string> asked;
  AssetLookup lookup = [&](std::string_view key) -> std::optional<std::string> {
    // The key is copied, since a view need not outlive the call.
    asked.emplace_back(key);
    auto it = assets.find(key);
    if (it == assets.end()) return std::nullopt;
    return it->second;
  };
  struct Case {
    const char* path;
    const char* key;
    const char* bytes;
    const char* type;
  };
  // /docs/ loses its slash, misses as /docs and /docs.html, and is found as /docs/index.html.
  for (const Case& c : {Case{"/", "/index.html", "stub", "text/html"},
                        Case{"/about", "/about.html", "about", "text/html"},
                        Case{"/docs/", "/docs/index.html", "docs", "text/html"},
                        Case{"/app.js", "/app.js", "js", "text/javascript"},
                        Case{"/missing/page", "/index.html", "stub", "text/html"}}) {
    auto asset = resolve_local_asset(c.path, lookup);
    ASSERT_TRUE(asset.has_value()) << c.path;
    EXPECT_EQ(asset->key, c.key) << c.path;
    EXPECT_EQ(asset->bytes, c.bytes) << c.path;
    EXPECT_EQ(asset->mime_type, c.type) << c.path;
  }
  asked.clear();
  resolve_local_asset("/about", lookup);
  EXPECT_EQ(asked, (std::vector<std::string>{"/about", "/about.html"}));
}

TEST(LocalScheme, NothingWhenNoCandidateIsKnown) {
  AssetLookup none = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
  EXPECT_FALSE(resolve_local_asset("/", none).has_value());
  // Calling an empty std::function throws, so an unset lookup has to be noticed before it is used.
  EXPECT_FALSE(resolve_local_asset("/", AssetLookup{}).has_value());
}

// Only a dot inside the last segment, and not at its start, begins an extension: /.html and
// /x.html/blob both have none.
TEST(LocalScheme, MimeTypes) {
  EXPECT_EQ(mime_type_for("/index.html"), "text/html");
  EXPECT_EQ(mime_type_for("/a/style.css"), "text/css");
  EXPECT_EQ(mime_type_for("/data.json"), "application/json");
  EXPECT_EQ(mime_type_for("/blob"), "application/octet-stream");
  EXPECT_EQ(mime_type_for("/.html"), "application/octet-stream");
  EXPECT_EQ(mime_type_for("/x.html/blob"), "application/octet-stream");
}

}  // namespace
}  // namespace vumak::shell
