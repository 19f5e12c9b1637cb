#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stentor::screenshot {

// One character cell as the program drew it: its character and its PC text attribute (low
// digit the foreground, bits 4 to 6 the background, bit 7 blinking).
struct ImageCell {
  char32_t character = U' ';
  std::uint8_t attribute = 0x07;
};

// A text screen, rows and columns counted from 1, and where its cursor stands when shown.
struct ScreenImage {
  struct Cursor {
    int row = 1;
    int col = 1;
  };

  int cols = 80;
  int rows = 25;
  std::vector<ImageCell> cells;  // row by row, cols * rows of them
  std::optional<Cursor> cursor;

  ScreenImage(int colCount, int rowCount)
      : cols(colCount), rows(rowCount), cells(static_cast<std::size_t>(colCount * rowCount)) {}
  ImageCell& At(int row, int col) { return cells[Index(row, col)]; }
  const ImageCell& At(int row, int col) const { return cells[Index(row, col)]; }

 private:
  std::size_t Index(int row, int col) const {
    return static_cast<std::size_t>((row - 1) * cols + (col - 1));
  }
};

}  // namespace stentor::screenshot
