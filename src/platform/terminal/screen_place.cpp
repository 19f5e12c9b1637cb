#include "platform/terminal/screen_place.h"

#include "platform/video_memory.h"

namespace stentor {

std::optional<ScreenPlace> ScreenPlace::On(int lines, int cols) {
  if (lines < kMinRows || cols < kMinColumns) return std::nullopt;
  ScreenPlace place;
  place.rows = lines >= VideoMemory::kRows ? VideoMemory::kRows : kMinRows;
  place.top = (lines - place.rows) / 2;
  place.left = (cols - VideoMemory::kColumns) / 2;
  return place;
}

std::optional<ScreenPlace::Cell> ScreenPlace::ScreenCell(int terminalRow,
                                                         int terminalColumn) const {
  const Cell cell{terminalRow - top, terminalColumn - left};
  if (cell.row < 1 || cell.row > rows || cell.column < 1 || cell.column > VideoMemory::kColumns) {
    return std::nullopt;
  }
  return cell;
}

}  // namespace stentor
