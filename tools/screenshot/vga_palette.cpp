#include "vga_palette.h"

#include <cstdio>

namespace stentor::screenshot {

std::string HexColour(int pcColour) {
  const Rgb& rgb = kVgaPalette[static_cast<std::size_t>(pcColour) % kVgaPalette.size()];
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb.red, rgb.green, rgb.blue);
  return text;
}

}  // namespace stentor::screenshot
