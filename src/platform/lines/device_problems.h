#pragma once

#include <string>
#include <string_view>

#include "platform/lines/line_settings.h"
#include "platform/lines/tty_control.h"

namespace stentor {

// What the status row and the exit message say about a serial device.
struct LineProblem {
  std::string note;  // a few characters for the status row
  std::string text;  // one line naming the device and the reason

  bool operator==(const LineProblem&) const = default;
};

// A device that could not be checked or opened: errno of the failing call.
LineProblem OpenProblem(std::string_view path, int error);
// A device that refused the settings: errno of the call that set them.
LineProblem SetupProblem(std::string_view path, const LineSettings& asked, int error);
// The terminal the program runs on, named as a port.
LineProblem OwnTerminalProblem(std::string_view path);
// The system console, which only a wiring that names it opens.
LineProblem ConsoleProblem(std::string_view path);
// A device that went away while open.
LineProblem LostProblem(std::string_view path);
// A device that holds another framing or rate than the one asked for; empty when it holds
// what was asked (within 1% of the rate).
LineProblem HeldProblem(std::string_view path, const LineSettings& asked, const TtyHeld& held);

}  // namespace stentor
