#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/terminal/screen_diff.h"
#include "platform/video_memory.h"

namespace stentor {

// Rows of the screen (from 1) that moved up together: rows top + count ... bottom now stand at
// top ... bottom - count, and the last `count` rows of the block are new. A terminal with a
// scroll region moves them in a few bytes instead of having every cell written again.
struct RowScroll {
  int top = 1;
  int bottom = 1;
  int count = 1;  // rows moved up by
  friend bool operator==(const RowScroll&, const RowScroll&) = default;
};

// The upward scroll of whole rows between what was drawn and what video memory holds now that
// saves the most cells from being written again, when it saves more than the new rows it
// leaves to write; none otherwise. Only rows up to lastRow take part.
std::optional<RowScroll> FindScroll(std::span<const std::uint8_t> drawn,
                                    std::span<const std::uint8_t> now, int lastRow);

// Whether the changed runs of a drawing (in row order) span enough neighbouring rows for
// FindScroll to find anything: most drawings change a letter or two, the activity mark and the
// clock, and need not be looked at more closely.
bool MayHaveScrolled(const std::vector<CellRun>& runs);

// What the terminal shows after such a scroll, in what was drawn: the rows moved up, the new
// rows left as they were (they are written whole after it).
void ApplyScroll(std::array<std::uint8_t, VideoMemory::kBytes>& drawn, const RowScroll& scroll);

}  // namespace stentor
