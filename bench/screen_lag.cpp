#include "screen_lag.h"

namespace stentor::bench {

namespace {

// A line end takes the cursor back at least this far (every line of the text is longer).
constexpr int kLineEndDrop = 20;

}  // namespace

ScreenLag::ScreenLag(const std::vector<FarByte>& bytes, int startRow, int startColumn)
    : bytes_(bytes), textColumn_(startColumn), shownRow_(startRow), written_(bytes.size()) {}

void ScreenLag::Written(std::size_t index, Clock::time_point when) {
  if (index >= written_.size()) return;
  written_[index] = when;
  written_count_ = std::max(written_count_, index + 1);
}

void ScreenLag::Observe(int row, int column, Clock::time_point when) {
  const int cells = column - textColumn_;
  if (row < shownRow_) return;
  if (row > shownRow_ || cells + kLineEndDrop < shownCells_) {
    ++shownLine_;
  } else if (cells < shownCells_) {
    return;
  }
  shownRow_ = row;
  shownCells_ = cells;
  while (nextUnshown_ < written_count_) {
    const FarByte& next = bytes_[nextUnshown_];
    const bool shown = next.line < shownLine_ || (next.line == shownLine_ && next.cells <= cells);
    if (!shown) return;
    if (next.shows && written_[nextUnshown_]) lags_.push_back(when - *written_[nextUnshown_]);
    ++nextUnshown_;
  }
}

std::size_t ScreenLag::Unseen() const {
  std::size_t unseen = 0;
  for (std::size_t i = nextUnshown_; i < written_count_; ++i) unseen += bytes_[i].shows ? 1 : 0;
  return unseen;
}

}  // namespace stentor::bench
