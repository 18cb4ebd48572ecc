// Images from pixels, encoded bytes and files, with their limits; GdkPixbuf needs no display.
#include "vumak/shell/image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace vumak::shell {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 3 x 2 pixels, one of them half transparent and one fully transparent with colour.
const Bytes pixels = {
    255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 255, 200, 100, 50, 1, 99, 99, 99, 255,
};

// `image` encoded by GdkPixbuf as `type` ("png", "jpeg", "ico").
Bytes encode(const Bytes& rgba, int width, int height, const char* type, bool alpha = true) {
  // The pixbuf allocates its own rows and may pad them, so the copy goes byte by byte through the
  // stride. The source steps 4 bytes a pixel in either case; without alpha only c = 0 to 2 is
  // copied, which drops the fourth byte.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const int channels = alpha ? 4 : 3;
  guchar* target = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        target[y * stride + x * channels + c] = rgba[(y * width + x) * 4 + c];
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  // The last null ends the list of encoder options. The buffer comes back allocated by GLib and is
  // freed below, once its bytes are copied.
  const bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, &error, nullptr);
  g_object_unref(pixbuf);
  // An ASSERT returns without a value, so it cannot stand in a function that returns Bytes; EXPECT
  // records the failure and goes on.
  EXPECT_TRUE(saved) << (error != nullptr ? error->message : "");
  if (error != nullptr) g_error_free(error);
  Bytes bytes(buffer, buffer + size);
  g_free(buffer);
  return bytes;
}

// The CRC-32 that PNG chunks carry, worked out bit by bit from index `from` to the end.
std::uint32_t crc32(const Bytes& data, std::size_t from) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = from; i < data.size(); ++i) {
    crc ^= data[i];
    // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

// Appends the most significant byte first, as PNG stores its numbers: 20000, which is 0x4E20,
// becomes 00 00 4E 20.
void put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Appends one PNG chunk: length, four-letter type, data, checksum. The length counts the data
// alone, while the checksum covers type and data, so `start` is taken after the length is written.
void chunk(Bytes& out, const char* type, const Bytes& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32(out, start));
}

// A PNG whose header claims width x height, with the start of its pixel data: enough for a
// decoder to learn the size, far too little to decode.
Bytes png_header(std::uint32_t width, std::uint32_t height) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  put32(header, width);
  put32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", {0x78, 0x9C, 0x00, 0x00});
  return out;
}

// Both checks of from_rgba with their exact messages: each side must lie within 1 to 16384, and
// the byte count must be width * height * 4.
TEST(Image, FromRgbaChecksSizeAndLength) {
  struct Case {
    std::size_t bytes;
    std::uint64_t width;
    std::uint64_t height;
    const char* error;  // null: made
  };
  // 23 is one byte short of 3 * 2 * 4 = 24 and 28 is one whole pixel too many. The cases with a
  // bad side pass no bytes at all and still expect the size message, so the sides have to be
  // checked before the length: 16385x1 with 0 bytes would otherwise be reported as a mismatch.
  for (const Case& c : {
           Case{4, 1, 1, nullptr},
           Case{24, 3, 2, nullptr},
           Case{4 * 16384, 16384, 1, nullptr},
           Case{23, 3, 2,
                "the rgba bytes do not match the size: 23 bytes for 3x2 pixels, 24 expected"},
           Case{28, 3, 2,
                "the rgba bytes do not match the size: 28 bytes for 3x2 pixels, 24 expected"},
           Case{0, 0, 0, "image size 0x0 is outside 1x1 to 16384x16384"},
           Case{0, 16385, 1, "image size 16385x1 is outside 1x1 to 16384x16384"},
           Case{0, 1, 16385, "image size 1x16385 is outside 1x1 to 16384x16384"},
           // A product that would wrap is caught by the sides first.
           Case{0, 1ull << 32, 1ull << 32,
                "image size 4294967296x4294967296 is outside 1x1 to 16384x16384"},
       }) {
    auto image = Image::from_rgba(Bytes(c.bytes, 7), c.width, c.height);
    if (c.error == nullptr) {
      ASSERT_TRUE(image.has_value()) << image.error().message;
      EXPECT_EQ(image->width(), static_cast<int>(c.width));
      EXPECT_EQ(image->height(), static_cast<int>(c.height));
      EXPECT_EQ(image->rgba(), Bytes(c.bytes, 7));
    } else {
      ASSERT_FALSE(image.has_value()) << c.width << "x" << c.height;
      EXPECT_EQ(image.error().kind, ErrorKind::Image);
      EXPECT_EQ(image.error().message, c.error);
    }
  }
}

// Round trips through encode: whatever the format, the decoded image holds four bytes a pixel.
TEST(Image, DecodesWhatGdkPixbufReads) {
  // PNG keeps straight alpha exactly.
  auto png = Image::decode(encode(pixels, 3, 2, "png"));
  ASSERT_TRUE(png.has_value()) << png.error().message;
  EXPECT_EQ(png->width(), 3);
  EXPECT_EQ(png->height(), 2);
  EXPECT_EQ(png->rgba(), pixels);

  // Without alpha every pixel is opaque.
  auto rgb = Image::decode(encode(pixels, 3, 2, "png", false));
  ASSERT_TRUE(rgb.has_value()) << rgb.error().message;
  // The expected pixels keep their colours, even the one that was fully transparent, because
  // encode drops the alpha byte without multiplying it into the colour.
  Bytes opaque = pixels;
  for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
  EXPECT_EQ(rgb->rgba(), opaque);

  // JPEG is lossy: its size and its opaque alpha.
  auto jpeg = Image::decode(encode(pixels, 3, 2, "jpeg", false));
  ASSERT_TRUE(jpeg.has_value()) << jpeg.error().message;
  EXPECT_EQ(jpeg->width(), 3);
  // Byte 7 is the alpha of the second pixel, which is 128 in the source; JPEG has no alpha, so it
  // must come back as 255.
  EXPECT_EQ(jpeg->rgba()[7], 255);

  // Each of the 16 * 16 pixels has all four bytes at 200, so partial alpha has to survive the ICO
  // format too.
  auto ico = Image::decode(encode(Bytes(16 * 16 * 4, 200), 16, 16, "ico"));
  ASSERT_TRUE(ico.has_value()) << ico.error().message;
  EXPECT_EQ(ico->width(), 16);
  EXPECT_EQ(ico->rgba(), Bytes(16 * 16 * 4, 200));
}

TEST(Image, RefusesWhatItCannotDecodeOrWhatIsTooLarge) {
  // Empty input takes the same path as nonsense: an error with the common prefix.
  for (const Bytes& junk : {Bytes{}, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}}) {
    auto image = Image::decode(junk);
    ASSERT_FALSE(image.has_value());
    EXPECT_TRUE(image.error().message.starts_with("cannot decode the image: "))
        << image.error().message;
  }
  // Half a PNG still starts like a good one; it must give an error and not a partly filled image.
  Bytes cut = encode(pixels, 3, 2, "png");
  cut.resize(cut.size() / 2);
  EXPECT_FALSE(Image::decode(cut).has_value());

  // A complete file just one pixel over the limit, so it is the size that refuses it and not
  // damaged data.
  auto wide = Image::decode(encode(Bytes(16385 * 4, 1), 16385, 1, "png"));
  ASSERT_FALSE(wide.has_value());
  EXPECT_EQ(wide.error().message, "image size 16385x1 is outside 1x1 to 16384x16384");
  // Refused from its header: 20000 x 20000 pixels are never decoded.
  auto huge = Image::decode(png_header(20000, 20000));
  ASSERT_FALSE(huge.has_value());
  EXPECT_EQ(huge.error().message, "image size 20000x20000 is outside 1x1 to 16384x16384");
}

TEST(Image, ReadsFiles) {
  // The name is allocated by GLib; it is copied into `root` and freed at once, so the early
  // returns of the ASSERTs below do not leak it.
  char* dir = g_dir_make_tmp("vumak-image-XXXXXX", nullptr);
  ASSERT_NE(dir, nullptr);
  const std::string root = dir;
  g_free(dir);
  auto write = [&](const std::string& name, const Bytes& bytes) {
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before its path is handed out for reading.
    std::ofstream(root + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return root + "/" + name;
  };
  const std::string png = write("a.png", encode(pixels, 3, 2, "png"));
  const std::string junk = write("junk.png", {'n', 'o', 't'});
  const std::string huge = write("huge.png", png_header(20000, 1));

  auto read = Image::read_file(png);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(read->rgba(), pixels);

  struct Case {
    std::string path;
    std::string error_start;
  };
  // Only the start of each message is compared, so the text after the colon is left open. A
  // directory counts as a file that cannot be read, while junk and oversized files are read and
  // then fail with the errors that decode gives.
  for (const Case& c : {
           Case{root + "/missing.png", "cannot read the image file " + root + "/missing.png: "},
           Case{root, "cannot read the image file " + root + ": "},
           Case{junk, "cannot decode the image: "},
           Case{huge, "image size 20000x1 is outside 1x1 to 16384x16384"},
       }) {
    auto image = Image::read_file(c.path);
    ASSERT_FALSE(image.has_value()) << c.path;
    EXPECT_TRUE(image.error().message.starts_with(c.error_start)) << image.error().message;
  }
  // g_rmdir removes only an empty directory, so the files go first.
  for (const char* name : {"a.png", "junk.png", "huge.png"}) g_remove((root + "/" + name).c_str());
  g_rmdir(root.c_str());
}

// Ids start at 1 and are never handed out twice, not even after close or clear, so an old id
// cannot come to name a newer resource.
TEST(ResourceTable, IdsCountUpAndCloseOnce) {
  ResourceTable table;
  auto image = std::make_shared<Image>(*Image::from_rgba(Bytes(4, 0), 1, 1));
  const auto first = table.add(image);
  const auto second = table.add(std::make_shared<Resource>());
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 2u);
  // The lookup gives back the same shared object, not a copy of the image.
  EXPECT_EQ(table.get_as<Image>(first), image);
  EXPECT_EQ(table.get_as<Image>(second), nullptr);  // of another kind
  EXPECT_TRUE(table.close(first));
  EXPECT_FALSE(table.close(first));
  EXPECT_EQ(table.get(first), nullptr);
  // Clearing drops the resources but not the counter: the next id is 3.
  table.clear();
  EXPECT_EQ(table.get(second), nullptr);
  EXPECT_EQ(table.add(std::make_shared<Resource>()), 3u);  // not reused
}

}  // namespace
}  // namespace vumak::shell
