#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "escape_scanner.h"

struct VTerm;
struct VTermScreen;

namespace stentor::e2e {

// A cell's colour: the palette index (0-15 for the 16-colour palette, up to 255 for the
// extended one), or one of these.
inline constexpr int kDefaultColour = -1;  // the terminal's default (SGR 39 / 49)
inline constexpr int kRgbColour = -2;      // a direct-colour (24-bit) value

// One character cell of the emulated screen.
struct Cell {
  std::string text = " ";  // the character in UTF-8; an empty cell reads as one blank
  char32_t character = U' ';
  int foreground = kDefaultColour;
  int background = kDefaultColour;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
};

// Screen position, rows and columns counted from 1 (row 1 column 1 is the top-left cell).
struct Position {
  int row = 1;
  int col = 1;
  friend bool operator==(const Position&, const Position&) = default;
};

// The user's terminal as the program sees it: libvterm's screen (UTF-8, the normal and the
// alternate screen, scrollback of the normal screen) plus the modes libvterm does not keep:
// every DEC private mode set or reset (`CSI ? n h/l`) and, when enabled, the kitty keyboard
// protocol's flag stacks (one for each screen, as kitty keeps them). Answers the queries a
// real terminal answers; the answers collect in `TakeReplies` for the caller to send back.
class TerminalScreen {
 public:
  TerminalScreen(int cols, int rows, bool kittyKeyboard);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // Takes the program's output bytes, in order, split anywhere.
  void Feed(std::string_view bytes);
  // The bytes the terminal sends back (query answers), in order; clears them.
  std::string TakeReplies();
  void Resize(int cols, int rows);

  int Cols() const { return cols_; }
  int Rows() const { return rows_; }
  Cell CellAt(int row, int col) const;
  std::string Text(int row, int col, int length) const;
  std::string RowText(int row) const;
  Position Cursor() const;
  bool CursorVisible() const { return cursorVisible_; }
  bool AltScreen() const { return altScreen_; }
  std::optional<bool> PrivateMode(int mode) const;
  unsigned KittyFlags() const;
  std::size_t KittyStackDepth(bool altScreen) const;
  const std::vector<std::string>& Scrollback() const { return scrollback_; }

  // Entry points for libvterm's callbacks.
  void OnReply(std::string_view bytes) { replies_.append(bytes); }
  void OnAltScreen(bool on) { altScreen_ = on; }
  void OnCursorVisible(bool on) { cursorVisible_ = on; }
  void OnScrolledOff(std::string line) { scrollback_.push_back(std::move(line)); }

 private:
  void Handle(const ControlSequence& sequence);
  void HandleKitty(const ControlSequence& sequence);
  std::vector<unsigned>& KittyStack() { return kittyStacks_[altScreen_ ? 1 : 0]; }

  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int cols_;
  int rows_;
  bool kittyKeyboard_;
  bool altScreen_ = false;
  bool cursorVisible_ = true;
  EscapeScanner scanner_;
  std::map<int, bool> privateModes_;
  std::vector<unsigned> kittyStacks_[2];  // [0] normal screen, [1] alternate screen
  std::vector<std::string> scrollback_;
  std::string replies_;
};

// UTF-8 of one code point (U+FFFD for a value that is not one).
std::string Utf8(char32_t character);

}  // namespace stentor::e2e
