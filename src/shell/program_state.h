#pragma once

#include <cstdint>

#include "config/station.h"
#include "platform/counted_string.h"

namespace stentor {

// What the shell itself keeps: the last key, the speed, the station as configured and the
// calls in use. The rest of the program's state lives with the subsystem that writes it (the
// receive shift with the receiver, the queue and PTT with the transmitter, the log state with
// the log, the windows and the clock text with the screen layout).
struct ProgramState {
  // Last key: its character (0 for an extended key) and the scan code of the last extended key.
  std::uint8_t KeyChar = 0;
  std::uint8_t KeyScan = 0;

  std::uint8_t BaudIndex = 0;  // 0 is 45 baud

  Station config;  // read at start-up

  // The calls in use: the configuration's until F1 and F2 change them.
  CountedString DxCall;
  CountedString MyCall;
};

}  // namespace stentor
