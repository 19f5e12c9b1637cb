#include "console/screen_rect.h"

#include <algorithm>

namespace stentor {

ScreenRect ClampToScreen(ScreenRect rect) {
  rect.left = std::clamp(rect.left, 1, VideoMemory::kColumns);
  rect.top = std::clamp(rect.top, 1, VideoMemory::kRows);
  rect.right = std::clamp(rect.right, rect.left, VideoMemory::kColumns);
  rect.bottom = std::clamp(rect.bottom, rect.top, VideoMemory::kRows);
  return rect;
}

bool OnScreen(const ScreenRect& rect) {
  return rect.left >= 1 && rect.top >= 1 && rect.right <= VideoMemory::kColumns &&
         rect.bottom <= VideoMemory::kRows && rect.left <= rect.right && rect.top <= rect.bottom;
}

CellBlock CopyCells(const VideoMemory& video, const ScreenRect& rect) {
  CellBlock cells;
  cells.reserve(static_cast<std::size_t>(2 * rect.Width() * rect.Height()));
  for (int row = rect.top; row <= rect.bottom; ++row) {
    for (int column = rect.left; column <= rect.right; ++column) {
      cells.push_back(video.Char(row, column));
      cells.push_back(video.Attr(row, column));
    }
  }
  return cells;
}

void PutCells(VideoMemory& video, const ScreenRect& rect, const CellBlock& cells) {
  std::size_t next = 0;
  for (int row = rect.top; row <= rect.bottom; ++row) {
    for (int column = rect.left; column <= rect.right && next + 1 < cells.size(); ++column) {
      video.SetCell(row, column, cells[next], cells[next + 1]);
      next += 2;
    }
  }
}

void FillCells(VideoMemory& video, const ScreenRect& rect, std::uint8_t ch, std::uint8_t attr) {
  for (int row = rect.top; row <= rect.bottom; ++row) {
    for (int column = rect.left; column <= rect.right; ++column) {
      video.SetCell(row, column, ch, attr);
    }
  }
}

}  // namespace stentor
