#include "console/text_area.h"

namespace stentor {
namespace {

constexpr std::uint8_t kBlank = 0x20;

void ScrollUp(VideoMemory& video, const TextArea& area) {
  if (area.beforeScroll) area.beforeScroll();
  const ScreenRect& r = area.rect;
  for (int row = r.top; row < r.bottom; ++row) {
    for (int column = r.left; column <= r.right; ++column) {
      video.SetCell(row, column, video.Char(row + 1, column), video.Attr(row + 1, column));
    }
  }
  FillCells(video, {r.left, r.bottom, r.right, r.bottom}, kBlank, area.colour);
}

void WriteCharacter(VideoMemory& video, TextArea& area, std::uint8_t ch) {
  video.SetCell(area.row, area.column, ch, area.colour);
  if (area.column < area.rect.right) {
    ++area.column;
    return;
  }
  area.column = area.rect.left;
  AreaLineFeed(video, area);
}

}  // namespace

void AreaLineFeed(VideoMemory& video, TextArea& area) {
  if (area.row < area.rect.bottom) {
    ++area.row;
  } else {
    ScrollUp(video, area);
  }
}

void AreaPutByte(VideoMemory& video, TextArea& area, std::uint8_t byte) {
  using namespace console_bytes;
  switch (byte) {
    case kCarriageReturn:
      area.column = area.rect.left;
      break;
    case kLineFeed:
      AreaLineFeed(video, area);
      break;
    case kBackspace:
      if (area.column > area.rect.left) --area.column;
      break;
    case kBell:
      break;
    default:
      WriteCharacter(video, area, byte);
  }
}

void AreaClear(VideoMemory& video, TextArea& area) {
  FillCells(video, area.rect, kBlank, area.colour);
  area.Home();
}

}  // namespace stentor
