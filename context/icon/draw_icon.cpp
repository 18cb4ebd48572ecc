// Build-time tool: draws the default window icon with cairo and writes it as a C++ constant
// of raw straight-alpha RGBA bytes (so that start-up decodes no image).
//   draw_icon OUTPUT.cpp [PREVIEW.png]
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int size = 32;

void rounded_square(cairo_t* cr, double x, double y, double side, double radius) {
  const double end = x + side;
  const double bottom = y + side;
  cairo_new_sub_path(cr);
  cairo_arc(cr, end - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, end - radius, bottom - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, bottom - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void rgb(cairo_t* cr, int hex, double alpha = 1.0) {
  cairo_set_source_rgba(cr, ((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0,
                        (hex & 0xff) / 255.0, alpha);
}

void draw(cairo_t* cr) {
  // Tile: a soft halo first, then the pale pink to off-white face.
  rounded_square(cr, 1.0, 1.0, 30.0, 7.5);
  rgb(cr, 0xE8B4BE, 0.45);
  cairo_fill(cr);
  rounded_square(cr, 1.8, 1.8, 28.4, 6.8);
  cairo_pattern_t* face = cairo_pattern_create_linear(0, 2, 0, 30);
  cairo_pattern_add_color_stop_rgb(face, 0.0, 0xF6 / 255.0, 0xC9 / 255.0, 0xD3 / 255.0);
  cairo_pattern_add_color_stop_rgb(face, 1.0, 0xFB / 255.0, 0xF6 / 255.0, 0xEF / 255.0);
  cairo_set_source(cr, face);
  cairo_fill(cr);
  cairo_pattern_destroy(face);

  // Bell: knob, dome and flared body, rim.
  rgb(cr, 0x6A1E17);
  cairo_arc(cr, 15.0, 6.6, 1.7, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_move_to(cr, 7.6, 21.0);
  cairo_curve_to(cr, 9.6, 19.2, 9.4, 15.0, 9.8, 12.6);
  cairo_curve_to(cr, 10.4, 9.2, 12.4, 7.6, 15.0, 7.6);
  cairo_curve_to(cr, 17.6, 7.6, 19.6, 9.2, 20.2, 12.6);
  cairo_curve_to(cr, 20.6, 15.0, 20.4, 19.2, 22.4, 21.0);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_save(cr);
  cairo_translate(cr, 15.0, 21.8);
  cairo_scale(cr, 8.6, 1.7);
  cairo_arc(cr, 0, 0, 1.0, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_fill(cr);

  // Clapper under the bell.
  rgb(cr, 0x1FC3D3);
  cairo_arc(cr, 15.0, 24.9, 1.9, 0, 2 * M_PI);
  cairo_fill(cr);

  // Badge at the lower right, over the rim: dark brown disc, cyan ring, light mark.
  rgb(cr, 0x3A2116);
  cairo_arc(cr, 24.2, 23.6, 5.4, 0, 2 * M_PI);
  cairo_fill(cr);
  rgb(cr, 0x1FC3D3);
  cairo_set_line_width(cr, 1.1);
  cairo_arc(cr, 24.2, 23.6, 4.3, 0, 2 * M_PI);
  cairo_stroke(cr);
  rgb(cr, 0xF7F1E8);
  cairo_set_line_width(cr, 1.3);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, 22.3, 23.7);
  cairo_line_to(cr, 23.7, 25.1);
  cairo_line_to(cr, 26.2, 22.2);
  cairo_stroke(cr);
}

// cairo's ARGB32 is premultiplied and native-endian; the icon is straight RGBA bytes.
std::vector<std::uint8_t> straight_rgba(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<std::uint8_t> out;
  out.reserve(size * size * 4);
  for (int y = 0; y < size; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < size; ++x) {
      const std::uint32_t p = row[x];
      const unsigned a = p >> 24;
      auto unpremultiply = [a](unsigned c) -> std::uint8_t {
        return a == 0 ? 0 : static_cast<std::uint8_t>((c * 255 + a / 2) / a);
      };
      out.push_back(unpremultiply((p >> 16) & 0xff));
      out.push_back(unpremultiply((p >> 8) & 0xff));
      out.push_back(unpremultiply(p & 0xff));
      out.push_back(static_cast<std::uint8_t>(a));
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: draw_icon OUTPUT.cpp [PREVIEW.png]\n");
    return 2;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  cairo_destroy(cr);
  const auto pixels = straight_rgba(surface);
  if (argc > 2) cairo_surface_write_to_png(surface, argv[2]);
  cairo_surface_destroy(surface);

  std::ofstream out(argv[1]);
  out << "// Generated at build time by draw_icon; do not edit.\n"
         "#include <cstdint>\n\n"
         "namespace vumak::context::generated {\n"
         "extern const std::uint8_t default_window_icon_rgba["
      << pixels.size()
      << "];\n"
         "const std::uint8_t default_window_icon_rgba["
      << pixels.size() << "] = {";
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    out << (i % 16 == 0 ? "\n  " : " ") << static_cast<unsigned>(pixels[i]) << ",";
  }
  out << "\n};\n}  // namespace vumak::context::generated\n";
  return out.good() ? 0 : 1;
}
