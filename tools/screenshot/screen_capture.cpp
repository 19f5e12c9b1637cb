#include "screen_capture.h"

#include <utility>

#include "pc_attribute.h"

namespace stentor::screenshot {
namespace {

constexpr int kDefaultForeground = 7;  // light grey
constexpr int kDefaultBackground = 0;  // black
constexpr int kLastColour = 15;
constexpr int kLastBackground = 7;
constexpr int kBlinkBit = 0x80;

int Known(int colour, int fallback) {
  return colour >= 0 && colour <= kLastColour ? colour : fallback;
}

}  // namespace

std::uint8_t AttributeOf(const e2e::Cell& cell) {
  int foreground = Known(e2e::Foreground(cell), kDefaultForeground);
  // The PC has eight backgrounds: a bright one shows as its low colour.
  int background = Known(e2e::PcColour(cell.background), kDefaultBackground) & kLastBackground;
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
