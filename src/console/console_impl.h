#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "console/text_area.h"
#include "console/window_stack.h"

namespace stentor {

// The console's state: the text area used while no window is active, the windows, and the
// scan code of an extended key still to be handed out.
struct Console::Impl {
  static constexpr int kBreakExitCode = 255;

  explicit Impl(Pc& machine);

  // The text area that console output goes to: the active window's, or the screen's.
  TextArea& Area();
  const TextArea& Area() const;
  // The hardware cursor onto the active cursor.
  void ShowCursor();
  // Drawing other than console output leaves the plain DOS screen for the program's own.
  void EnsureFullScreen();
  // A noted Ctrl-Break: "^C" and a line end into the active area, then the program ends.
  void CheckBreak();
  // Console output, nothing while an I/O error is pending; on the plain DOS screen the bytes
  // also go to the user's terminal as they are.
  void Write(std::string_view text);

  Pc& pc;
  TextArea screenArea;
  WindowStack windows;
  std::optional<std::uint8_t> pendingScan;
};

}  // namespace stentor
