#include "platform/brand_mark.hpp"

#include <numbers>

namespace kestrune {
namespace {

struct Rgb {
  double r, g, b;
};

constexpr Rgb rgb(unsigned hex) {
  return {((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0};
}

// Row by row from the top left, on the mark's own 32-unit grid.
constexpr Rgb kSquareColours[3][3] = {
    {rgb(0x221d15), rgb(0x3a3226), rgb(0xd4a017)},
    {rgb(0x1a1712), rgb(0x2a241b), rgb(0x8a6d3b)},
    {rgb(0x16130f), rgb(0x1a1712), rgb(0x2a241b)},
};
constexpr double kViewBox = 32;
constexpr double kSquare = 8;
constexpr double kRadius = 1.5;

void rounded_square(cairo_t* cr, double x, double y) {
  constexpr double quarter = std::numbers::pi / 2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + kSquare - kRadius, y + kRadius, kRadius, -quarter, 0);
  cairo_arc(cr, x + kSquare - kRadius, y + kSquare - kRadius, kRadius, 0, quarter);
  cairo_arc(cr, x + kRadius, y + kSquare - kRadius, kRadius, quarter, 2 * quarter);
  cairo_arc(cr, x + kRadius, y + kRadius, kRadius, 2 * quarter, 3 * quarter);
  cairo_close_path(cr);
}

}  // namespace

CairoSurface draw_brand_mark(int size) {
  CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
  cairo_t* cr = cairo_create(surface.get());
  cairo_scale(cr, size / kViewBox, size / kViewBox);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const Rgb colour = kSquareColours[row][column];
      cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
      rounded_square(cr, 2 + 10 * column, 2 + 10 * row);
      cairo_fill(cr);
    }
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface.get());
  return surface;
}

}  // namespace kestrune
