#pragma once

#include <cstdint>
#include <string_view>

#include "platform/video_memory.h"

namespace stentor {

// Cells addressed by their number in screen order, 80 × (row − 1) + (column − 1), so that a
// text runs on into the next row. A cell outside the screen is never written.
using CellNumber = long long;

CellNumber CellAt(int row, int column);
// Writes text into the cells from first on, with attr; bytes off the screen are dropped.
void PokeCells(VideoMemory& video, CellNumber first, std::string_view text, std::uint8_t attr);
// The same, the cells keeping their attributes.
void PokeCellChars(VideoMemory& video, CellNumber first, std::string_view text);
// The hardware cursor onto the cell, or onto the nearest cell of the screen.
void SetCursorAtCell(VideoMemory& video, CellNumber cell);

}  // namespace stentor
