#pragma once
// The brand mark (nine squares) drawn with cairo: the window icon and the installed icons.

#include <cairo.h>

#include <memory>

namespace kestrune {

struct CairoSurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceRelease>;

// A square ARGB image of `size` pixels with the mark on a transparent ground.
CairoSurface draw_brand_mark(int size);

}  // namespace kestrune
