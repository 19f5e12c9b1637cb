#include "platform/terminal/notice_box.h"

#include <algorithm>
#include <cstdint>

namespace stentor {
namespace {

constexpr std::uint8_t kAttr = 0x70;  // black on light grey, as the status rows
constexpr int kTop = 5;
constexpr int kMostLines = 8;
constexpr int kInnerWidth = VideoMemory::kColumns - 4;
// Single-line box corners and edges of code page 866.
constexpr std::uint8_t kTopLeft = 0xDA;
constexpr std::uint8_t kTopRight = 0xBF;
constexpr std::uint8_t kBottomLeft = 0xC0;
constexpr std::uint8_t kBottomRight = 0xD9;
constexpr std::uint8_t kAcross = 0xC4;
constexpr std::uint8_t kDown = 0xB3;

void Row(VideoMemory& video, int row, int left, int width, std::uint8_t first, std::uint8_t fill,
         std::uint8_t last) {
  video.SetCell(row, left, first, kAttr);
  for (int column = left + 1; column < left + width - 1; ++column) {
    video.SetCell(row, column, fill, kAttr);
  }
  video.SetCell(row, left + width - 1, last, kAttr);
}

}  // namespace

void DrawNoticeBox(VideoMemory& video, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  const int count = std::min(static_cast<int>(lines.size()), kMostLines);
  std::size_t longest = 0;
  for (int i = 0; i < count; ++i)
    longest = std::max(longest, lines[static_cast<std::size_t>(i)].size());
  const int inner = std::min(static_cast<int>(longest), kInnerWidth);
  const int width = inner + 4;
  const int left = 1 + (VideoMemory::kColumns - width) / 2;
  Row(video, kTop, left, width, kTopLeft, kAcross, kTopRight);
  for (int i = 0; i < count; ++i) {
    const int row = kTop + 1 + i;
    Row(video, row, left, width, kDown, ' ', kDown);
    const std::string& line = lines[static_cast<std::size_t>(i)];
    for (int c = 0; c < inner && c < static_cast<int>(line.size()); ++c) {
      video.SetChar(row, left + 2 + c,
                    static_cast<std::uint8_t>(line[static_cast<std::size_t>(c)]));
    }
  }
  Row(video, kTop + count + 1, left, width, kBottomLeft, kAcross, kBottomRight);
}

}  // namespace stentor
