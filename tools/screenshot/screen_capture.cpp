#include "screen_capture.h"

#include <utility>

namespace stentor::screenshot {
namespace {

constexpr int kDefaultForeground = 7;  // light grey
constexpr int kDefaultBackground = 0;  // black
constexpr int kLastColour = 15;
constexpr int kLastBackground = 7;
constexpr int kBlinkBit = 0x80;

int Known(int colour, int fallback, int last) {
  return colour >= 0 && colour <= last ? colour : fallback;
}

// The PC colour (1 blue, 4 red, 8-15 bright) of a terminal colour: the terminal's palette
// counts red as 1 and blue as 4. Other values (the default colour, the extended palette)
// unchanged.
int PcColour(int terminalColour) {
  if (terminalColour < 0 || terminalColour > kLastColour) return terminalColour;
  return (terminalColour & 0x0A) | (terminalColour & 1) << 2 | (terminalColour & 4) >> 2;
}

// Bright colours drawn as bold on a low colour count 8-15.
int PcForeground(const e2e::Cell& cell) {
  const bool boldLow = cell.bold && cell.foreground >= 0 && cell.foreground < 8;
  return PcColour(boldLow ? cell.foreground + 8 : cell.foreground);
}

}  // namespace

std::uint8_t AttributeOf(const e2e::Cell& cell) {
  int foreground = Known(PcForeground(cell), kDefaultForeground, kLastColour);
  // The PC has eight backgrounds: a bright one shows as its low colour.
  int background =
      Known(PcColour(cell.background), kDefaultBackground, kLastColour) & kLastBackground;
  if (cell.reverse) std::swap(foreground, background);
  background &= kLastBackground;
  return static_cast<std::uint8_t>(background << 4 | foreground | (cell.blink ? kBlinkBit : 0));
}

ScreenImage Capture(const e2e::PtySession& session) {
  ScreenImage image(session.Cols(), session.Rows());
  for (int row = 1; row <= image.rows; ++row) {
    for (int col = 1; col <= image.cols; ++col) {
      const e2e::Cell cell = session.CellAt(row, col);
      image.At(row, col) = ImageCell{cell.character, AttributeOf(cell)};
    }
  }
  if (session.CursorVisible()) {
    const e2e::Position cursor = session.Cursor();
    image.cursor = ScreenImage::Cursor{cursor.row, cursor.col};
  }
  return image;
}

}  // namespace stentor::screenshot
