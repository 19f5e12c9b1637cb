#include "platform/terminal/cell_style.h"

#include <array>

namespace stentor {
namespace {

// The PC's colour order is blue-green-red from bit 0; the terminal's is red-green-blue.
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kBright = 8;
constexpr int kBackgrounds = 8;

int ForegroundsOf(ColourDepth depth) {
  return depth == ColourDepth::Sixteen ? 16 : 8;
}

int PairNumber(int foreground, int background, ColourDepth depth) {
  return 1 + background * ForegroundsOf(depth) + foreground;
}

}  // namespace

int AnsiColour(int pcColour) {
  return kPcToAnsi[static_cast<std::size_t>(pcColour & 7)] + (pcColour & kBright);
}

ColourDepth DepthFor(int colours, int pairs) {
  if (colours >= 16 && pairs > 16 * kBackgrounds) return ColourDepth::Sixteen;
  if (colours >= 8 && pairs > 1) return ColourDepth::Eight;
  return ColourDepth::None;
}

std::vector<PairColours> PairsFor(ColourDepth depth, int pairs) {
  std::vector<PairColours> out;
  if (depth == ColourDepth::None) return out;
  const int foregrounds = ForegroundsOf(depth);
  for (int bg = 0; bg < kBackgrounds; ++bg) {
    for (int fg = 0; fg < foregrounds; ++fg) {
      const int pair = PairNumber(fg, bg, depth);
      if (pair < pairs) out.push_back({pair, AnsiColour(fg), AnsiColour(bg)});
    }
  }
  return out;
}

PairColours ColoursOfPair(int pair, ColourDepth depth) {
  if (pair <= 0 || depth == ColourDepth::None) return {0, 7, 0};
  const int foregrounds = ForegroundsOf(depth);
  const int index = pair - 1;
  return {pair, AnsiColour(index % foregrounds), AnsiColour(index / foregrounds)};
}

CursesLook LookOf(CellStyle style, ColourDepth depth, int pairs) {
  CursesLook look;
  look.blink = style.blink;
  if (depth == ColourDepth::None) {
    look.reverse = style.background != 0;
    look.bold = style.foreground >= kBright;
    return look;
  }
  int foreground = style.foreground;
  if (depth == ColourDepth::Eight) {
    look.bold = foreground >= kBright;
    foreground &= 7;
  }
  look.pair = PairNumber(foreground, style.background, depth);
  if (look.pair < pairs) return look;
  // Only a colour on itself can go without a pair (the first pairs go to every other):
  // it shows as a blank cell of the background colour.
  const int other = style.background == 0 ? 7 : 0;
  look.pair = PairNumber(other, style.background, depth);
  look.bold = false;
  look.blank = true;
  if (look.pair >= pairs) look.pair = 0;
  return look;
}

}  // namespace stentor
