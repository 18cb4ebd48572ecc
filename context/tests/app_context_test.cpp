/*
 * Checks the built context against literal expected values: the identity texts, the switches, the
 * sizes of the access tables and sample pixels of the window icon. Both ways of building a context
 * are used, so the forwarding one is covered too. A deliberate change to the constants, manifests
 * or icon has to be repeated here.
 */
#include "vumak/context/app_context.h"

#include <gtest/gtest.h>

#include "vumak/settings.h"

namespace vumak::context {
namespace {

TEST(AppContext, Identity) {
  auto context = build_app_context(program_assets());
  ASSERT_TRUE(context.has_value()) << context.error();
  const auto& id = context->identity;
  EXPECT_EQ(id.product_name, "Vumak-ostrel");
  EXPECT_EQ(id.version, "1.0.0");
  EXPECT_EQ(id.parsed_version, (SemVer{1, 0, 0, "", ""}));
  EXPECT_EQ(id.parsed_version.to_string(), "1.0.0");
  EXPECT_EQ(id.identifier, settings::app_identifier);
  // Ties the identifier to the shared prefix, so changing one setting without the other fails.
  EXPECT_EQ(id.identifier, std::string(settings::app_id_prefix) + ".desktop.ostrel");
  EXPECT_EQ(id.package_name, "vumak_ostrel");
  EXPECT_EQ(id.authors, "Vumak");
  // The three escaped bytes are the UTF-8 form of U+2014, the dash in the description.
  EXPECT_EQ(id.description, "Vumak desktop standalone \xE2\x80\x94 ostrel");
}

TEST(AppContext, SwitchesAssetsAndScripts) {
  auto context = create_generated_context(program_assets());
  ASSERT_TRUE(context.has_value());
  EXPECT_TRUE(context->global_page_api);
  EXPECT_FALSE(context->gtk_application_id);
  EXPECT_TRUE(context->assets.get("/index.html").has_value());
  ASSERT_TRUE(context->page_api_scripts.has_value());
  ASSERT_EQ(context->page_api_scripts->size(), 1u);
  // Looks for one marker in the script and does not pin the rest of its text.
  EXPECT_NE(context->page_api_scripts->front().find("__VK_SHELL__"), std::string_view::npos);
  ASSERT_TRUE(context->default_window_icon.has_value());
}

TEST(AppContext, CarriesTheAccessTables) {
  auto context = build_app_context(program_assets());
  ASSERT_TRUE(context.has_value());
  const auto& access = context->access;
  EXPECT_TRUE(access.has_own_manifest);
  // These counts move whenever a manifest or a grant is added or removed.
  EXPECT_EQ(access.manifests.size(), 11u);
  EXPECT_EQ(access.grants.size(), 112u);
  EXPECT_TRUE(access.denied.empty());
}

TEST(DefaultWindowIcon, Format) {
  const RgbaIcon icon = default_window_icon();
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // Four bytes a pixel, alpha last: pixel (16, 16) starts at (16 * 32 + 16) * 4 = 2112, so its
  // alpha is byte 2115.
  auto alpha = [&](int x, int y) { return icon.rgba[(y * 32 + x) * 4 + 3]; };
  auto pixel = [&](int x, int y) {
    const auto* p = &icon.rgba[(y * 32 + x) * 4];
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  // Transparent corners, opaque middle, soft (partly transparent) edges.
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}, {1, 1}, {30, 30}}) {
    // The points (1, 1) and (30, 30) lie one pixel inside the corners, so the transparent part
    // must reach further than the outermost pixel.
    EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
  }
  EXPECT_EQ(alpha(16, 16), 255);
  EXPECT_GT(alpha(16, 1), 0);
  EXPECT_LT(alpha(16, 1), 255);
  // Straight alpha: a fully transparent pixel carries no colour.
  EXPECT_EQ(pixel(0, 0), (std::array<int, 4>{0, 0, 0, 0}));
  // The bell is dark red-brown, the tile behind it light.
  const auto bell = pixel(15, 15);
  // Bounds instead of exact colours: red leads green by more than 40 yet stays below 140, which
  // makes it both reddish and dark.
  EXPECT_GT(bell[0], bell[1] + 40);
  EXPECT_LT(bell[0], 140);
  const auto tile = pixel(5, 16);
  EXPECT_GT(tile[0], 220);
  EXPECT_GT(tile[1], 190);
  // The clapper is cyan.
  const auto clapper = pixel(15, 25);
  EXPECT_GT(clapper[2], 150);
  EXPECT_LT(clapper[0], 100);
}

}  // namespace
}  // namespace vumak::context
