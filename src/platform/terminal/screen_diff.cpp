#include "platform/terminal/screen_diff.h"

#include <cstring>

#include "platform/video_memory.h"

namespace stentor {
namespace {

// Cell `column` (from 0) of two rows of video memory holds the same character and attribute.
bool SameCell(const std::uint8_t* a, const std::uint8_t* b, int column) {
  const auto i = static_cast<std::size_t>(2 * column);
  return a[i] == b[i] && a[i + 1] == b[i + 1];
}

// The runs of one row that differs, from its own bytes in the two.
void RowRuns(int row, const std::uint8_t* drawn, const std::uint8_t* now,
             std::vector<CellRun>& runs) {
  int column = 0;
  while (column < VideoMemory::kColumns) {
    while (column < VideoMemory::kColumns && SameCell(drawn, now, column)) ++column;
    if (column == VideoMemory::kColumns) return;
    const int start = column;
    while (column < VideoMemory::kColumns && !SameCell(drawn, now, column)) ++column;
    runs.push_back({row, start + 1, column - start});
  }
}

}  // namespace

std::vector<CellRun> ChangedRuns(std::span<const std::uint8_t> drawn,
                                 std::span<const std::uint8_t> now) {
  std::vector<CellRun> runs;
  ChangedRuns(drawn, now, runs);
  return runs;
}

void ChangedRuns(std::span<const std::uint8_t> drawn, std::span<const std::uint8_t> now,
                 std::vector<CellRun>& runs, std::uint32_t wholeRows) {
  runs.clear();
  if (drawn.size() < VideoMemory::kBytes || now.size() < VideoMemory::kBytes) return;
  constexpr std::size_t kRowBytes = 2 * VideoMemory::kColumns;
  for (int row = 1; row <= VideoMemory::kRows; ++row) {
    if ((wholeRows >> row & 1U) != 0) {
      runs.push_back({row, 1, VideoMemory::kColumns});
      continue;
    }
    const std::size_t rowStart = 2 * VideoMemory::CellIndex(row, 1);
    if (std::memcmp(drawn.data() + rowStart, now.data() + rowStart, kRowBytes) == 0) continue;
    RowRuns(row, drawn.data() + rowStart, now.data() + rowStart, runs);
  }
}

}  // namespace stentor
