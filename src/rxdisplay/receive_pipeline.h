#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "console/screen_windows.h"
#include "platform/counted_string.h"
#include "rxdisplay/receive_status.h"
#include "rxdisplay/rx_log.h"
#include "serial/serial_driver.h"
#include "teleprinter/baudot_decode.h"

namespace stentor {

// From the receive ring to the screen and the log, one byte per call: blinks the activity
// mark on status row 1, counts the byte for the status rows, makes RxWindow active, decodes
// the byte with the receiver and shows it. A space or a CR first lets the highlighter colour
// the finished word (RxWord); a CR starts the next line with the hh:mm> stamp in its own
// colour. While LogOn, what is shown also goes to the log (none is kept when log is null).
class ReceivePipeline {
 public:
  struct Parts {
    BaudotReceiver& receiver;
    const ScreenWindows& windows;
    ReceiveStatus& status;
    Console& console;
    Dos& dos;
    SerialDriver& serial;
    RxLog* log;
  };

  explicit ReceivePipeline(const Parts& parts)
      : receiver_(parts.receiver),
        windows_(parts.windows),
        status_(parts.status),
        console_(parts.console),
        dos_(parts.dos),
        serial_(parts.serial),
        log_(parts.log) {}

  // Works off one byte; the ring must hold one (RxAvailable).
  void ReceiveCharacter();

  // The received characters since the last space or line end.
  const CountedString& RxWord() const { return rxWord_; }

 private:
  void BlinkActivityMark();
  void EndLine();
  void EndWord();
  void ShowCharacter(std::uint8_t character);
  void Show(std::string_view text);
  void Log(std::string_view text);
  void LogLineEnd();

  BaudotReceiver& receiver_;
  const ScreenWindows& windows_;
  ReceiveStatus& status_;
  Console& console_;
  Dos& dos_;
  SerialDriver& serial_;
  RxLog* log_;
  CountedString rxWord_;  // RxWord: received characters since the last space or line end
  bool rxIndicatorPhase_ = false;
};

}  // namespace stentor
