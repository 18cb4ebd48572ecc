// Images that pages make and read: straight-alpha RGBA pixels, rows top to bottom without
// padding, from raw pixels or from encoded bytes that GdkPixbuf decodes (PNG, JPEG, ICO, ...).
// Held in a webview's resource table. Decoding needs no display and runs on any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "vumak/shell/error.h"
#include "vumak/shell/icon.h"
#include "vumak/shell/resources.h"

namespace vumak::shell {

// Neither side of an image may be larger; 16384 x 16384 pixels are 1 GiB of RGBA.
inline constexpr std::uint64_t max_image_side = 16384;

class Image final : public Resource {
 public:
  // Fails unless 1 <= width, height <= max_image_side and rgba holds 4 bytes a pixel.
  static std::expected<Image, Error> from_rgba(std::vector<std::uint8_t> rgba, std::uint64_t width,
                                               std::uint64_t height);
  static std::expected<Image, Error> decode(std::span<const std::uint8_t> bytes);
  // Reads and decodes the file; stops reading once the image's header shows it too large.
  static std::expected<Image, Error> read_file(const std::string& path);

  const std::vector<std::uint8_t>& rgba() const { return rgba_; }
  int width() const { return width_; }
  int height() const { return height_; }
  RgbaImage pixels() const { return RgbaImage{rgba_, width_, height_}; }

 private:
  Image(std::vector<std::uint8_t> rgba, int width, int height)
      : rgba_(std::move(rgba)), width_(width), height_(height) {}

  std::vector<std::uint8_t> rgba_;
  int width_;
  int height_;
};

}  // namespace vumak::shell
