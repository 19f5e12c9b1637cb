#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "line_pty.h"
#include "pty_session.h"

namespace stentor::screenshot {

// One step of a contact played against the running program.
struct ContactStep {
  enum class Kind {
    kReceive,     // the far station sends the text on the line (FarStation)
    kType,        // the operator types the text
    kKey,         // the operator presses a key, named as KeyBytes names it
    kWaitScreen,  // until the text shows on the row (0: on any row)
    kWaitGone,    // until the text no longer shows on the row (0: on any row)
    kWaitSent,    // until the program has sent the text on the line: letters, blanks and
                  // line ends, encoded from the letters shift (as "K\r\n")
  };
  Kind kind;
  std::string_view text;
  int row = 0;
};

// The bytes of a key for a terminal in xterm's encoding: "Enter", "Esc", "Del", "F1" to "F12",
// "Alt-F1" to "Alt-F12", "Ctrl-F1" to "Ctrl-F12", "Alt-X". Throws std::invalid_argument for
// any other name.
std::string KeyBytes(std::string_view name);

// Plays the steps in order on a session whose COM1 is the line (attached to the session).
// The far station starts in the figures shift, so its first letter goes out after LTRS.
// Throws std::invalid_argument for a received text with a character of no shift.
// Throws std::runtime_error naming the step that did not complete within the timeout, with
// the screen as it stood.
void PlayContact(e2e::PtySession& session, e2e::LinePty& line, std::span<const ContactStep> steps,
                 std::chrono::milliseconds timeout = e2e::kDefaultTimeout);

}  // namespace stentor::screenshot
