#include "platform/terminal/screen_scroll.h"

#include <algorithm>
#include <cstring>

namespace stentor {
namespace {

constexpr std::size_t kRowBytes = 2 * VideoMemory::kColumns;
// The most rows a scroll moves at once: a drawing holds a frame's worth of received lines.
constexpr int kMaxLines = 8;
// A scroll is looked for only when at least this many neighbouring rows changed (most drawings
// change a letter or two in one row, the activity mark and the clock).
constexpr int kMinChangedRows = 3;

const std::uint8_t* Row(std::span<const std::uint8_t> bytes, int row) {
  return bytes.data() + static_cast<std::size_t>(row - 1) * kRowBytes;
}

bool SameRow(const std::uint8_t* a, const std::uint8_t* b) {
  return std::memcmp(a, b, kRowBytes) == 0;
}

int ChangedCells(const std::uint8_t* a, const std::uint8_t* b) {
  int cells = 0;
  for (std::size_t i = 0; i < kRowBytes; i += 2) {
    if (a[i] != b[i] || a[i + 1] != b[i + 1]) ++cells;
  }
  return cells;
}

}  // namespace

std::optional<RowScroll> FindScroll(std::span<const std::uint8_t> drawn,
                                    std::span<const std::uint8_t> now, int lastRow) {
  if (drawn.size() < VideoMemory::kBytes || now.size() < VideoMemory::kBytes) return std::nullopt;
  lastRow = std::clamp(lastRow, 0, VideoMemory::kRows);
  std::array<int, VideoMemory::kRows + 1> changedCells{};  // by row
  int neighbours = 0;  // changed rows in a row, up to the one looked at
  int mostNeighbours = 0;
  for (int row = 1; row <= lastRow; ++row) {
    const bool changed = !SameRow(Row(drawn, row), Row(now, row));
    changedCells[static_cast<std::size_t>(row)] = changed ? 1 : 0;
    neighbours = changed ? neighbours + 1 : 0;
    mostNeighbours = std::max(mostNeighbours, neighbours);
  }
  if (mostNeighbours < kMinChangedRows) return std::nullopt;
  for (int row = 1; row <= lastRow; ++row) {
    int& cells = changedCells[static_cast<std::size_t>(row)];
    if (cells != 0) cells = ChangedCells(Row(drawn, row), Row(now, row));
  }
  std::optional<RowScroll> best;
  int bestSaving = 0;
  for (int lines = 1; lines <= kMaxLines && lines < lastRow; ++lines) {
    const auto moved = [&](int row) { return SameRow(Row(now, row), Row(drawn, row + lines)); };
    int row = 1;
    while (row + lines <= lastRow) {
      if (!moved(row)) {
        ++row;
        continue;
      }
      const int top = row;
      int saved = 0;
      for (; row + lines <= lastRow && moved(row); ++row) {
        saved += changedCells[static_cast<std::size_t>(row)];
      }
      // The new rows at the block's end are written whole.
      const int saving = saved - lines * VideoMemory::kColumns;
      if (saving > bestSaving) {
        bestSaving = saving;
        best = RowScroll{top, row - 1 + lines, lines};
      }
    }
  }
  return best;
}

bool MayHaveScrolled(const std::vector<CellRun>& runs) {
  int neighbours = 0;
  int lastRow = -1;
  for (const CellRun& run : runs) {
    if (run.row == lastRow) continue;
    neighbours = run.row == lastRow + 1 ? neighbours + 1 : 1;
    if (neighbours >= kMinChangedRows) return true;
    lastRow = run.row;
  }
  return false;
}

void ApplyScroll(std::array<std::uint8_t, VideoMemory::kBytes>& drawn, const RowScroll& scroll) {
  const std::size_t to = static_cast<std::size_t>(scroll.top - 1) * kRowBytes;
  const std::size_t from = static_cast<std::size_t>(scroll.top - 1 + scroll.count) * kRowBytes;
  const std::size_t rows = static_cast<std::size_t>(scroll.bottom - scroll.top + 1 - scroll.count);
  std::memmove(drawn.data() + to, drawn.data() + from, rows * kRowBytes);
}

}  // namespace stentor
