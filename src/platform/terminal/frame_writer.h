#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/terminal/cell_style.h"
#include "platform/terminal/terminal_codes.h"

namespace stentor {

// One drawing of changed cells as the bytes a terminal of a terminfo type takes, for one
// write: the cursor is moved only where the next cell is not the neighbour of the last one
// written, attributes and colours are sent only where they change. Between drawings the
// terminal is left as ncurses leaves it after its own: attributes off, ncurses' pair 0 (white
// on black) when the terminal has colours.
class FrameWriter {
 public:
  FrameWriter(TerminalCodes codes, ColourDepth depth);

  // Starts a drawing on a terminal of this size.
  void Begin(int rows, int columns);
  // Blanks the whole terminal.
  void Clear();
  // One cell (row and column from 0) with its character in UTF-8.
  void Put(int row, int column, std::string_view glyph, const CursesLook& look);
  void PlaceCursor(int row, int column);
  // The terminal can move a block of rows up by itself (a scroll region).
  bool CanScroll() const { return canScroll_; }
  // Moves rows top + count ... bottom (from 0) up to top, leaving the last `count` rows of the
  // block blank; only when CanScroll. The whole terminal scrolls again after it.
  void ScrollUp(int top, int bottom, int count);
  // The drawing's bytes, ending with the attributes as they are between drawings.
  const std::string& Finish();
  // Something else has written to the terminal: where its cursor is and which attributes
  // are on is not known.
  void Forget();

 private:
  static constexpr int kUnknown = -1;
  void Move(int row, int column);
  void SetLook(const CursesLook& look);
  void SetAttributes(int wanted);
  void SetColours(int foreground, int background);
  void Normal();
  int AttributesOf(const CursesLook& look) const;
  const std::string& CursorAddress(int row, int column);

  TerminalCodes codes_;
  ColourDepth depth_;
  bool ansiAddress_;  // the terminal's cup is ANSI's
  bool canScroll_;
  std::array<std::string, 8> attributeStrings_;  // sgr for each set of our three attributes
  std::array<std::string, 16> foregrounds_;
  std::array<std::string, 16> backgrounds_;
  // The cursor addresses last used (tiparm takes its time), by row and column.
  struct Address {
    int row = -1;
    int column = -1;
    std::string bytes;
  };
  std::array<Address, 64> addresses_;
  std::string out_;
  int rows_ = 0;
  int columns_ = 0;
  int row_ = kUnknown;  // the terminal's cursor
  int column_ = kUnknown;
  int attributes_ = kUnknown;
  int foreground_ = kUnknown;
  int background_ = kUnknown;
};

}  // namespace stentor
