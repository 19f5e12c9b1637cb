#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stentor::e2e {

// The bytes a terminal sends for a key named as a user would name it (key_sequences.h):
//   F1 ... F12, Enter, Esc, Tab, Backspace, Del, Ins, Home, End, PgUp, PgDn, Up, Down, Left,
//   Right, Space, a single letter or digit (a, Q, 7),
//   any of these after modifiers: Ctrl-F5, Alt-F1, Shift-F10, Ctrl-Alt-F1, Ctrl-Left; with a
//   letter Alt- sends ESC and the letter (Alt-x) and Ctrl- its control code (Ctrl-c),
//   Click:ROW:COL, a left click on a cell (Click:1:78, the X of "eXit").
// Nothing for a name that is none of these.
std::optional<std::string> KeyBytes(std::string_view name);

}  // namespace stentor::e2e
