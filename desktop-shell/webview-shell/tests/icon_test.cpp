/*
 * Checks that make_pixbuf turns RGBA bytes with a width and height into an 8-bit GdkPixbuf with
 * every byte kept, and gives no value when the byte count and the size disagree.
 */
#include "vumak/shell/icon.h"

#include <gtest/gtest.h>

#include <vector>

namespace vumak::shell {
namespace {

TEST(Icon, PixbufCarriesTheStraightRgbaPixels) {
  std::vector<std::uint8_t> pixels(3 * 2 * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  auto pixbuf = make_pixbuf({pixels, 3, 2});
  ASSERT_TRUE(pixbuf.has_value());
  GdkPixbuf* p = pixbuf->get();
  EXPECT_EQ(gdk_pixbuf_get_colorspace(p), GDK_COLORSPACE_RGB);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(p));
  EXPECT_EQ(gdk_pixbuf_get_bits_per_sample(p), 8);
  EXPECT_EQ(gdk_pixbuf_get_width(p), 3);
  EXPECT_EQ(gdk_pixbuf_get_height(p), 2);
  // Pixbuf rows may be padded, so they are indexed by the stride; the source is packed at 3 * 4 =
  // 12 bytes a row.
  const int stride = gdk_pixbuf_get_rowstride(p);
  const guchar* data = gdk_pixbuf_get_pixels(p);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 12; ++x) EXPECT_EQ(data[y * stride + x], pixels[y * 12 + x]);
  }
}

TEST(Icon, RefusesPixelsThatDoNotMatchTheSize) {
  // One byte short of the 2 * 2 * 4 = 16 needed.
  std::vector<std::uint8_t> pixels(15);
  EXPECT_FALSE(make_pixbuf({pixels, 2, 2}).has_value());
  EXPECT_FALSE(make_pixbuf({pixels, 0, 0}).has_value());
}

}  // namespace
}  // namespace vumak::shell
