#include "console/console_window.h"

#include <algorithm>

namespace stentor {
namespace {

constexpr int kMinFramedSize = 3;

ScreenRect TextRect(const ScreenRect& outer, bool framed) {
  if (!framed) return outer;
  return {outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1};
}

void DrawBorderRow(VideoMemory& video, const ScreenRect& outer, int row, std::uint8_t leftChar,
                   std::uint8_t rightChar, std::uint8_t attr) {
  video.SetCell(row, outer.left, leftChar, attr);
  for (int column = outer.left + 1; column < outer.right; ++column) {
    video.SetCell(row, column, frame_chars::kAcross, attr);
  }
  video.SetCell(row, outer.right, rightChar, attr);
}

}  // namespace

ConsoleWindow::ConsoleWindow(const WindowSpec& spec)
    : outer(ClampToScreen(spec.outer)),
      framed(spec.frame && FrameFits(outer)),
      clear(spec.clear),
      keep(spec.keep),
      textAttr(spec.textAttr),
      frameAttr(spec.frameAttr),
      titleAttr(spec.titleAttr),
      title(spec.title) {
  area.rect = TextRect(outer, framed);
  area.colour = textAttr;
  area.Home();
}

bool FrameFits(const ScreenRect& outer) {
  return outer.Width() >= kMinFramedSize && outer.Height() >= kMinFramedSize;
}

std::string_view FittedTitle(const ScreenRect& outer, std::string_view title) {
  const auto room = static_cast<std::size_t>(std::max(0, outer.Width() - 2));
  return title.substr(0, std::min(title.size(), room));
}

int TitleColumn(const ScreenRect& outer, std::size_t titleLength) {
  const auto room = static_cast<std::size_t>(std::max(0, outer.Width() - 2));
  const int length = static_cast<int>(std::min(titleLength, room));
  return outer.left + (outer.Width() - length) / 2;
}

void DrawFrame(VideoMemory& video, const ConsoleWindow& window) {
  if (!window.framed) return;
  using namespace frame_chars;
  const ScreenRect& o = window.outer;
  DrawBorderRow(video, o, o.top, kTopLeft, kTopRight, window.frameAttr);
  for (int row = o.top + 1; row < o.bottom; ++row) {
    video.SetCell(row, o.left, kDown, window.frameAttr);
    video.SetCell(row, o.right, kDown, window.frameAttr);
  }
  DrawBorderRow(video, o, o.bottom, kBottomLeft, kBottomRight, window.frameAttr);
  const std::string_view title = FittedTitle(o, window.title);
  int column = TitleColumn(o, title.size());
  for (const char ch : title) {
    video.SetCell(o.top, column++, static_cast<std::uint8_t>(ch), window.titleAttr);
  }
}

}  // namespace stentor
