#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace stentor {

// A run of neighbouring cells of one row (row and column from 1) that changed.
struct CellRun {
  int row = 1;
  int column = 1;
  int length = 0;
  friend bool operator==(const CellRun&, const CellRun&) = default;
};

// The cells of video memory (character and attribute bytes, 80 x 25) that differ between
// what was drawn and what is there now, as runs that never cross a row's end.
std::vector<CellRun> ChangedRuns(std::span<const std::uint8_t> drawn,
                                 std::span<const std::uint8_t> now);
// The same into runs, which keeps its room from drawing to drawing; a row whose bit is set in
// wholeRows (bit 1 << row) is one run of the whole row, whatever it holds.
void ChangedRuns(std::span<const std::uint8_t> drawn, std::span<const std::uint8_t> now,
                 std::vector<CellRun>& runs, std::uint32_t wholeRows = 0);

}  // namespace stentor
