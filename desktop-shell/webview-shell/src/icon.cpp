/*
 * Copies packed RGBA pixels into a newly allocated GdkPixbuf, or returns an error when the byte
 * count does not fit the size.
 */
#include "vumak/shell/icon.h"

#include <cstring>

namespace vumak::shell {

std::expected<GObjectPtr<GdkPixbuf>, Error> make_pixbuf(const RgbaImage& image) {
  // The signs are tested before the casts to an unsigned type. A 2x2 icon needs exactly 16 bytes.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    return std::unexpected(Error{ErrorKind::Operation, "icon pixels do not match the icon size"});
  }
  auto pixbuf = adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height));
  if (!pixbuf) return std::unexpected(Error{ErrorKind::Operation, "cannot allocate the icon"});
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  guchar* target = gdk_pixbuf_get_pixels(pixbuf.get());
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  for (int y = 0; y < image.height; ++y) {
    // Copied row by row, because the pixbuf's stride may be longer than the packed row.
    std::memcpy(target + static_cast<std::size_t>(y) * stride, image.rgba.data() + y * row, row);
  }
  return pixbuf;
}

}  // namespace vumak::shell
