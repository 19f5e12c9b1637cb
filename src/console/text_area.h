#pragma once

#include <cstdint>
#include <functional>

#include "console/screen_rect.h"
#include "platform/video_memory.h"

namespace stentor {

// Console control bytes; every other byte is written as a character.
namespace console_bytes {
inline constexpr std::uint8_t kBell = 0x07;
inline constexpr std::uint8_t kBackspace = 0x08;
inline constexpr std::uint8_t kLineFeed = 0x0A;
inline constexpr std::uint8_t kCarriageReturn = 0x0D;
}  // namespace console_bytes

// A text area of the console: where output goes, its cursor (absolute, always inside the
// area) and the colour it writes in.
struct TextArea {
  ScreenRect rect;
  // Called just before the area scrolls up, while its top row is still there.
  std::function<void()> beforeScroll;
  int column = 1;
  int row = 1;
  std::uint8_t colour = 0x07;

  int RelativeColumn() const { return column - rect.left + 1; }
  int RelativeRow() const { return row - rect.top + 1; }
  void Home() {
    column = rect.left;
    row = rect.top;
  }
};

// Console output of one byte at the area's cursor, as a DOS console writes it: CR to the left
// edge, LF one row down (scrolling on the last row), BS one left but not past the edge, BEL
// nothing; a character in the last column moves the cursor to the start of the next row.
void AreaPutByte(VideoMemory& video, TextArea& area, std::uint8_t byte);
// One row down; on the last row the area scrolls up and the new row is blank in its colour.
void AreaLineFeed(VideoMemory& video, TextArea& area);
// Blanks in the area's colour, cursor to the top-left.
void AreaClear(VideoMemory& video, TextArea& area);

}  // namespace stentor
