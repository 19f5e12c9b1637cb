#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "far_station_text.h"

// How long each received character takes to reach the screen while the far station keeps
// sending: the receive window's cursor, read back after every piece of the program's output,
// says how far the screen has got in the far station's text. A piece may end in the middle of
// a drawing, with the cursor where the terminal library last painted: a cursor above the
// current line, or a little back on it, is such a moment and counts for nothing.
namespace stentor::bench {

class ScreenLag {
 public:
  using Clock = std::chrono::steady_clock;

  // `bytes` are the far station's; `start` is the cursor at the start of their first line,
  // after its time stamp.
  ScreenLag(const std::vector<FarByte>& bytes, int startRow, int startColumn);

  // Byte `index` went onto the line now.
  void Written(std::size_t index, Clock::time_point when);
  // The receive window's cursor stands here: the bytes it shows are counted as shown at
  // `when`. A cursor on a lower row, or far back on its row, is at the start of the next line.
  void Observe(int row, int column, Clock::time_point when);

  // The time from writing to showing of every character shown, in order.
  const std::vector<Clock::duration>& Lags() const { return lags_; }
  // Characters written that were never seen.
  std::size_t Unseen() const;

 private:
  const std::vector<FarByte>& bytes_;
  int textColumn_;
  int shownRow_;
  std::vector<std::optional<Clock::time_point>> written_;
  std::size_t written_count_ = 0;
  std::size_t shownLine_ = 0;
  int shownCells_ = 0;
  std::size_t nextUnshown_ = 0;
  std::vector<Clock::duration> lags_;
};

}  // namespace stentor::bench
