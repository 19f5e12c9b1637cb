#include "console/screen_cells.h"

#include <algorithm>

namespace stentor {
namespace {

constexpr CellNumber kCells = CellNumber{VideoMemory::kRows} * VideoMemory::kColumns;

bool OnScreen(CellNumber cell) {
  return cell >= 0 && cell < kCells;
}

int RowOf(CellNumber cell) {
  return static_cast<int>(cell / VideoMemory::kColumns) + 1;
}
int ColumnOf(CellNumber cell) {
  return static_cast<int>(cell % VideoMemory::kColumns) + 1;
}

}  // namespace

CellNumber CellAt(int row, int column) {
  return CellNumber{VideoMemory::kColumns} * (CellNumber{row} - 1) + (CellNumber{column} - 1);
}

void PokeCells(VideoMemory& video, CellNumber first, std::string_view text, std::uint8_t attr) {
  CellNumber cell = first;
  for (const char ch : text) {
    if (OnScreen(cell))
      video.SetCell(RowOf(cell), ColumnOf(cell), static_cast<std::uint8_t>(ch), attr);
    ++cell;
  }
}

void PokeCellChars(VideoMemory& video, CellNumber first, std::string_view text) {
  CellNumber cell = first;
  for (const char ch : text) {
    if (OnScreen(cell)) video.SetChar(RowOf(cell), ColumnOf(cell), static_cast<std::uint8_t>(ch));
    ++cell;
  }
}

void SetCursorAtCell(VideoMemory& video, CellNumber cell) {
  const CellNumber onScreen = std::clamp<CellNumber>(cell, 0, kCells - 1);
  video.SetCursor(RowOf(onScreen), ColumnOf(onScreen));
}

}  // namespace stentor
