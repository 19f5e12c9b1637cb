#pragma once

#include <string>
#include <string_view>

#include "screen_image.h"

namespace stentor::screenshot {

// How the screen is drawn: cells of a VGA card's proportions (9 x 18 pixels) in a monospace
// font, a title and a description for readers that show them.
struct SvgStyle {
  double cellWidth = 9;
  double cellHeight = 18;
  double fontSize = 15;
  double baseline = 14;  // from the top of a cell
  std::string title;
  std::string description;  // a note on how the picture was made
};

// The screen as an SVG picture with the PC's colours (kVgaPalette): every cell's background,
// its character in its foreground colour (box-drawing lines and blocks drawn as shapes), the
// blinking ones blinking, and the cursor as the PC's underline cursor.
std::string ScreenSvg(const ScreenImage& image, const SvgStyle& style = {});

// Text with &, <, >, " and ' written as XML entities, and code points XML cannot carry
// (controls other than tab, line feed and carriage return; U+FFFE, U+FFFF; surrogates;
// beyond U+10FFFF) as U+FFFD, in UTF-8.
std::string XmlText(std::u32string_view text);

}  // namespace stentor::screenshot
