#include "rxdisplay/recolour_before_cursor.h"

namespace stentor {
namespace {

// The row width of the count, fixed: the text buffer's rows, not the console's width.
constexpr int kRowCells = 80;
constexpr int kScreenCells = VideoMemory::kRows * VideoMemory::kColumns;

}  // namespace

void RecolourBeforeCursor(Console& console, int count, std::uint8_t attr) {
  const int first = kRowCells * (console.ScreenRow() - 1) + (console.ScreenColumn() - 1) - count;
  VideoMemory& video = console.Video();
  for (int cell = first; cell < first + count; ++cell) {
    if (cell < 0 || cell >= kScreenCells) continue;
    video.SetByte(2 * static_cast<std::size_t>(cell) + 1, attr);
  }
}

}  // namespace stentor
