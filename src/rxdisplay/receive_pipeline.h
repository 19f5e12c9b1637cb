#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "rxdisplay/rx_log.h"
#include "serial/serial_driver.h"
#include "shell/program_state.h"

namespace stentor {

// From the receive ring to the screen and the log, one byte per call: blinks the activity
// mark on status row 1, counts the byte in CpsCount, makes RxWindow active, decodes the byte
// and shows it. A space or a CR first lets the highlighter colour the finished word; a CR
// starts the next line with the hh:mm> stamp in its own colour. While LogOn, what is shown
// also goes to the log (none is kept when log is null).
class ReceivePipeline {
 public:
  ReceivePipeline(ProgramState& state, Console& console, SerialDriver& serial, RxLog* log)
      : state_(state), console_(console), serial_(serial), log_(log) {}

  // Works off one byte; the ring must hold one (RxAvailable).
  void ReceiveCharacter();

 private:
  void BlinkActivityMark();
  void EndLine();
  void EndWord();
  void ShowCharacter(std::uint8_t character);
  void Show(std::string_view text);
  void Log(std::string_view text);
  void LogLineEnd();

  ProgramState& state_;
  Console& console_;
  SerialDriver& serial_;
  RxLog* log_;
  bool rxIndicatorPhase_ = false;
};

}  // namespace stentor
