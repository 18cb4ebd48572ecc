/*
 * Decodes images from memory or a file into packed RGBA, with each side limited to max_image_side.
 * Both sources feed a Decoder, which drives a GdkPixbuf loader piece by piece and remembers the
 * first failure. Its finish step turns that state into an error or hands the copied pixels to
 * from_rgba, which checks the size again.
 */
#include "vumak/shell/image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "vumak/shell/gobject.h"

namespace vumak::shell {
namespace {

Error image_error(std::string text) { return Error{ErrorKind::Image, std::move(text)}; }

// unique_ptr calls this only for a non-null pointer, so a GErrorPtr may hold null.
struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

constexpr std::size_t chunk_size = 64 * 1024;

bool side_fits(std::uint64_t side) { return side >= 1 && side <= max_image_side; }

Error size_error(std::uint64_t width, std::uint64_t height) {
  return image_error("image size " + std::to_string(width) + "x" + std::to_string(height) +
                     " is outside 1x1 to " + std::to_string(max_image_side) + "x" +
                     std::to_string(max_image_side));
}

// A pixbuf's pixels as straight RGBA without row padding.
std::vector<std::uint8_t> rgba_of(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* source = gdk_pixbuf_read_pixels(pixbuf);
  // Widening the width first keeps the whole product in size_t instead of int.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  std::uint8_t* out = rgba.data();
  for (int y = 0; y < height; ++y) {
    // Rows start a stride apart: three RGB pixels fill 9 bytes, but the next row may start at byte
    // 12.
    const guint8* row = source + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x, out += 4) {
      const guint8* pixel = row + static_cast<std::size_t>(x) * channels;
      std::memcpy(out, pixel, 3);
      // An image without an alpha channel becomes fully opaque.
      out[3] = channels == 4 ? pixel[3] : 255;
    }
  }
  return rgba;
}

// Feeds a GdkPixbuf loader and refuses an image whose header names a size beyond the limit,
// before its pixels are decoded.
class Decoder {
 public:
  // The signal handler receives this object's address, so a Decoder must stay in place while its
  // loader is in use.
  Decoder()
      : loader_(adopt(gdk_pixbuf_loader_new())),
        on_size_(loader_.get(), g_signal_connect(loader_.get(), "size-prepared",
                                                 G_CALLBACK(on_size_prepared), this)) {}

  // In pieces, so that a header that names too large a size stops the rest; false once the
  // decoder takes no more.
  bool write(std::span<const guint8> bytes) {
    while (!bytes.empty() && !failure_ && !too_large_) {
      const std::size_t piece = std::min(bytes.size(), chunk_size);
      GError* error = nullptr;
      // The size signal fires inside this call, so too_large_ may be set when it returns; the loop
      // condition then stops before the next piece.
      if (!gdk_pixbuf_loader_write(loader_.get(), bytes.data(), piece, &error))
        failure_ = GErrorPtr(error);
      bytes = bytes.subspan(piece);
    }
    return !failure_ && !too_large_;
  }

  std::expected<Image, Error> finish() {
    GError* error = nullptr;
    // Closing tells the loader that no more data will come, so a truncated image can still fail
    // here.
    const bool closed = gdk_pixbuf_loader_close(loader_.get(), &error) != FALSE;
    GErrorPtr close_error(error);
    // Tested before failure_, because stopping the loader on an oversized image may also produce a
    // decoder error, and the size is the more useful message.
    if (too_large_) return std::unexpected(size_error(width_, height_));
    // An error from an earlier write is kept in preference to the one from closing.
    if (!failure_ && !closed) failure_ = std::move(close_error);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader_.get());
    if (failure_ || pixbuf == nullptr) {
      return std::unexpected(
          image_error("cannot decode the image: " +
                      std::string(failure_ ? failure_->message : "the bytes hold no image")));
    }
    // rgba_of reads one byte per channel in RGB order, so any other layout must be refused before
    // it runs.
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB)
      return std::unexpected(image_error("cannot decode the image: unsupported pixel format"));
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    // The loader still owns the pixbuf, so rgba_of copies the pixels out while the decoder is
    // alive.
    return Image::from_rgba(rgba_of(pixbuf), static_cast<std::uint64_t>(width),
                            static_cast<std::uint64_t>(height));
  }

 private:
  static void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto& self = *static_cast<Decoder*>(data);
    // A negative side turns into a huge unsigned number and fails the check; it is then reported
    // as 0.
    if (side_fits(static_cast<std::uint64_t>(width)) &&
        side_fits(static_cast<std::uint64_t>(height)))
      return;
    self.too_large_ = true;
    self.width_ = width < 0 ? 0 : width;
    self.height_ = height < 0 ? 0 : height;
    // Zero makes the loaders stop before they allocate the image (GdkPixbuf's own file-info
    // probe does the same).
    gdk_pixbuf_loader_set_size(loader, 0, 0);
  }

  // Declared before on_size_, whose initialiser connects to this loader.
  GObjectPtr<GdkPixbufLoader> loader_;
  SignalConnection on_size_;
  GErrorPtr failure_;
  bool too_large_ = false;
  std::uint64_t width_ = 0;
  std::uint64_t height_ = 0;
};

}  // namespace

std::expected<Image, Error> Image::from_rgba(std::vector<std::uint8_t> rgba, std::uint64_t width,
                                             std::uint64_t height) {
  // Checking the sides first bounds the product below and the casts to int at the end. A 2x3 image
  // needs 24 bytes.
  if (!side_fits(width) || !side_fits(height)) return std::unexpected(size_error(width, height));
  const std::uint64_t expected = width * height * 4;
  if (rgba.size() != expected) {
    return std::unexpected(
        image_error("the rgba bytes do not match the size: " + std::to_string(rgba.size()) +
                    " bytes for " + std::to_string(width) + "x" + std::to_string(height) +
                    " pixels, " + std::to_string(expected) + " expected"));
  }
  return Image(std::move(rgba), static_cast<int>(width), static_cast<int>(height));
}

std::expected<Image, Error> Image::decode(std::span<const std::uint8_t> bytes) {
  Decoder decoder;
  // The result can be ignored, since finish reports whatever write recorded. Empty input writes
  // nothing and ends as an error there.
  decoder.write(bytes);
  return decoder.finish();
}

std::expected<Image, Error> Image::read_file(const std::string& path) {
  auto unreadable = [&](const char* why) {
    return std::unexpected(image_error("cannot read the image file " + path + ": " + why));
  };
  auto file = adopt(g_file_new_for_path(path.c_str()));
  GError* error = nullptr;
  auto stream = adopt(g_file_read(file.get(), nullptr, &error));
  // Takes ownership of an open error. When the open succeeds, error is still null, as GLib
  // requires before it is passed to the read below.
  GErrorPtr open_error(error);
  if (!stream) return unreadable(open_error ? open_error->message : "it cannot be opened");
  Decoder decoder;
  std::array<guint8, chunk_size> chunk{};
  for (;;) {
    const gssize got = g_input_stream_read(G_INPUT_STREAM(stream.get()), chunk.data(), chunk.size(),
                                           nullptr, &error);
    if (got < 0) {
      GErrorPtr read_error(error);
      return unreadable(read_error ? read_error->message : "reading failed");
    }
    // Stops at the end of the file or as soon as the decoder refuses more, so the rest of an
    // oversized image is never read; finish tells the two cases apart.
    if (got == 0 || !decoder.write(std::span(chunk.data(), static_cast<std::size_t>(got)))) break;
  }
  return decoder.finish();
}

}  // namespace vumak::shell
