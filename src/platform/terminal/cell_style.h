#pragma once

#include <cstdint>
#include <vector>

namespace stentor {

// A text attribute as the PC's colour adapter shows it: foreground 0-15 (bits 0-3),
// background 0-7 (bits 4-6), blinking (bit 7). Colours in the PC's order: 0 black, 1 blue,
// 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, and 8-15 their bright forms.
struct CellStyle {
  int foreground = 7;
  int background = 0;
  bool blink = false;
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

inline constexpr CellStyle StyleOf(std::uint8_t attr) {
  return {attr & 0x0F, (attr >> 4) & 0x07, (attr & 0x80) != 0};
}

// The terminal palette's number (red 1, green 2, blue 4, bright +8) for a PC colour.
int AnsiColour(int pcColour);

// How many colours the terminal has to show the PC's with.
enum class ColourDepth {
  None,     // attributes only: reverse for a coloured background, bold for bright
  Eight,    // colours 0-7; bright foregrounds in bold
  Sixteen,  // colours 0-15
};

// How one cell is drawn: its colour pair and attributes.
struct CursesLook {
  int pair = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool blank = false;  // no pair was left for these colours: draw a blank in the background
  friend bool operator==(const CursesLook&, const CursesLook&) = default;
};

// A colour pair to set up: its number and the palette colours.
struct PairColours {
  int pair;
  int foreground;
  int background;
};

// The pairs a terminal with this depth needs, numbered from 1, as many as it has room for
// (pairs counts pair 0, which is not ours).
std::vector<PairColours> PairsFor(ColourDepth depth, int pairs);
CursesLook LookOf(CellStyle style, ColourDepth depth, int pairs);
// The palette colours of one of those pairs; pair 0 is ncurses' own, white on black.
PairColours ColoursOfPair(int pair, ColourDepth depth);
ColourDepth DepthFor(int colours, int pairs);

}  // namespace stentor
