#pragma once

#include <optional>

namespace stentor {

// Where the PC's 80 x 25 screen sits on a terminal of some size: centred on a larger one, all
// but the help row (row 25) on one of exactly 24 rows. Rows and columns count from 1.
struct ScreenPlace {
  static constexpr int kMinColumns = 80;
  static constexpr int kMinRows = 24;

  int top = 0;    // terminal rows above the screen's row 1
  int left = 0;   // terminal columns left of the screen's column 1
  int rows = 25;  // the screen's rows shown: 25, or 24 without the help row

  // The place on a terminal of lines x cols; none when it is smaller than 80 x 24.
  static std::optional<ScreenPlace> On(int lines, int cols);

  // The screen's cell under a terminal cell, none when that is outside the screen.
  struct Cell {
    int row = 1;
    int column = 1;
  };
  std::optional<Cell> ScreenCell(int terminalRow, int terminalColumn) const;

  friend bool operator==(const ScreenPlace&, const ScreenPlace&) = default;
};

}  // namespace stentor
