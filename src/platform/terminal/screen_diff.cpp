#include "platform/terminal/screen_diff.h"

#include <cstring>

#include "platform/video_memory.h"

namespace stentor {
namespace {

bool CellDiffers(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                 std::size_t cell) {
  const std::size_t i = 2 * cell;
  return a[i] != b[i] || a[i + 1] != b[i + 1];
}

}  // namespace

std::vector<CellRun> ChangedRuns(std::span<const std::uint8_t> drawn,
                                 std::span<const std::uint8_t> now) {
  std::vector<CellRun> runs;
  ChangedRuns(drawn, now, runs);
  return runs;
}

void ChangedRuns(std::span<const std::uint8_t> drawn, std::span<const std::uint8_t> now,
                 std::vector<CellRun>& runs) {
  runs.clear();
  if (drawn.size() < VideoMemory::kBytes || now.size() < VideoMemory::kBytes) return;
  constexpr std::size_t kRowBytes = 2 * VideoMemory::kColumns;
  for (int row = 1; row <= VideoMemory::kRows; ++row) {
    const std::size_t rowStart = 2 * VideoMemory::CellIndex(row, 1);
    if (std::memcmp(drawn.data() + rowStart, now.data() + rowStart, kRowBytes) == 0) continue;
    int start = 0;  // column where the current run began, 0 for none
    for (int column = 1; column <= VideoMemory::kColumns + 1; ++column) {
      const bool changed = column <= VideoMemory::kColumns &&
                           CellDiffers(drawn, now, VideoMemory::CellIndex(row, column));
      if (changed && start == 0) start = column;
      if (!changed && start != 0) {
        runs.push_back({row, start, column - start});
        start = 0;
      }
    }
  }
}

}  // namespace stentor
