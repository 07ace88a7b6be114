// Build-time generator: writes the application icons (the brand mark) as PNG files.
//
// usage: kestrune-draw-icons OUT_DIR

#include <cstdio>
#include <string>

#include "platform/brand_mark.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: kestrune-draw-icons OUT_DIR\n", stderr);
    return 1;
  }
  for (int size : {32, 128, 256}) {
    const std::string side = std::to_string(size);
    const std::string path = std::string(argv[1]) + "/" + side + "x" + side + ".png";
    kestrune::CairoSurface surface = kestrune::draw_brand_mark(size);
    if (cairo_surface_write_to_png(surface.get(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
      std::fputs(("kestrune-draw-icons: cannot write " + path + "\n").c_str(), stderr);
      return 1;
    }
  }
  return 0;
}
