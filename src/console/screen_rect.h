#pragma once

#include <cstdint>
#include <vector>

#include "platform/video_memory.h"

namespace stentor {

// A rectangle of screen cells, absolute corners counted from 1, inclusive.
struct ScreenRect {
  int left = 1;
  int top = 1;
  int right = VideoMemory::kColumns;
  int bottom = VideoMemory::kRows;

  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  bool Overlaps(const ScreenRect& other) const {
    return left <= other.right && other.left <= right && top <= other.bottom && other.top <= bottom;
  }
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The rectangle with its corners moved onto the screen and right/bottom not before left/top.
ScreenRect ClampToScreen(ScreenRect rect);
// True when every corner lies on the screen and the corners are in order.
bool OnScreen(const ScreenRect& rect);

// The cells of a rectangle as character and attribute byte pairs, row by row.
using CellBlock = std::vector<std::uint8_t>;
CellBlock CopyCells(const VideoMemory& video, const ScreenRect& rect);
void PutCells(VideoMemory& video, const ScreenRect& rect, const CellBlock& cells);
void FillCells(VideoMemory& video, const ScreenRect& rect, std::uint8_t ch, std::uint8_t attr);

}  // namespace stentor
