#pragma once

#include <chrono>
#include <span>
#include <string_view>

#include "program_on_line.h"
#include "pty_session.h"

namespace stentor::screenshot {

// One step of a contact played against the running program.
struct ContactStep {
  enum class Kind {
    kReceive,     // the far station sends the text (UTF-8) on the line (ProgramOnLine::Play)
    kType,        // the operator types the text
    kKey,         // the operator presses a key, named as e2e::KeyBytes names it ("Alt-F2")
    kWaitScreen,  // until the text shows on the row (0: on any row)
    kWaitGone,    // until the text no longer shows on the row (0: on any row)
    kWaitSent,    // until the program has sent the text on the line, encoded as its transmit
                  // path encodes it from the letters shift (as "K\r\n" after a letter)
  };
  Kind kind;
  std::string_view text;
  int row = 0;
};

// Plays the steps in order on a program whose COM1 is the run's line. Throws
// std::runtime_error naming the step that did not complete within the timeout, with the
// screen as it stood; std::invalid_argument for a key name or a text of no Baudot table.
void PlayContact(e2e::ProgramOnLine& run, std::span<const ContactStep> steps,
                 std::chrono::milliseconds timeout = e2e::kDefaultTimeout);

}  // namespace stentor::screenshot
