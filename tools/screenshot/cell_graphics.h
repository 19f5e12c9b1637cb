#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// Characters that are drawn as shapes rather than as a font's glyphs, so that frames join up
// from cell to cell whatever font the picture is shown with: the box-drawing lines and the
// block elements of code page 866.
namespace stentor::screenshot {

enum class Stroke : std::uint8_t { kNone, kSingle, kDouble };

// The four arms of a box-drawing character, from the cell's centre to its edges.
struct BoxArms {
  Stroke up = Stroke::kNone;
  Stroke down = Stroke::kNone;
  Stroke left = Stroke::kNone;
  Stroke right = Stroke::kNone;
};

// The arms of a box-drawing character of code page 866 (U+2500 ... U+256C); nothing for any
// other character.
std::optional<BoxArms> BoxArmsOf(char32_t character);

// A straight line in a cell, in pixels from the cell's centre (y grows downwards).
struct Segment {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
  friend bool operator==(const Segment&, const Segment&) = default;
};

// The lines that draw the arms in a cell of the given size: a single arm on the centre line,
// a double arm as two lines `gap` either side of it, joined as the box-drawing characters
// join (a corner of double lines with its outer and inner line, a single line meeting a double
// one at the near or the far line).
std::vector<Segment> BoxSegments(const BoxArms& arms, double cellWidth, double cellHeight,
                                 double gap);

// A block element: the part of the cell it covers (fractions of the cell's width and height
// from its top-left corner) and how much of the foreground colour it shows there (the shades
// ░ ▒ ▓ a quarter, a half and three quarters).
struct Block {
  double left = 0;
  double top = 0;
  double width = 1;
  double height = 1;
  double opacity = 1;
};

// The block elements of code page 866 (█ ▄ ▌ ▐ ▀ ░ ▒ ▓); nothing for any other character.
std::optional<Block> BlockOf(char32_t character);

}  // namespace stentor::screenshot
