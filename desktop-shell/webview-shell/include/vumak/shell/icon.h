// Window icons from raw pixels.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <expected>
#include <span>

#include "vumak/shell/error.h"
#include "vumak/shell/gobject.h"

namespace vumak::shell {

// Straight-alpha RGBA, 8 bits a sample, rows top to bottom without padding.
struct RgbaImage {
  std::span<const std::uint8_t> rgba;
  int width = 0;
  int height = 0;
};

// A pixbuf holding its own copy of the pixels; fails when the sizes do not add up.
std::expected<GObjectPtr<GdkPixbuf>, Error> make_pixbuf(const RgbaImage& image);

}  // namespace vumak::shell
