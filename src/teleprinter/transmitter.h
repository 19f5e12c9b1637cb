#pragma once

#include <cstdint>

#include "console/console.h"
#include "console/screen_windows.h"
#include "platform/counted_string.h"
#include "platform/dos.h"
#include "serial/serial_driver.h"
#include "teleprinter/baudot_tables.h"

namespace stentor {

// Shown in TxWindow in place of a refused key: the small black square.
inline constexpr std::uint8_t RefusedMark = 0xFE;

// The transmit path: typed keys into TxBuffer with their echo in TxWindow, and from the
// front of TxBuffer to the line while keyed, one character per pass, upper-cased, echoed in
// OnlineTxWindow and encoded in Baudot with the shift codes it needs.
class Transmitter {
 public:
  // What the transmit path keeps between passes.
  struct State {
    bool PttOn = false;
    std::uint8_t TxShift = kRus;  // the shift the far end was last told
    CountedString TxBuffer;       // what is queued to be sent
  };

  Transmitter(const ScreenWindows& windows, Console& console, SerialDriver& serial, Dos& dos)
      : windows_(windows), console_(console), serial_(serial), dos_(dos) {}

  State& TxState() { return state_; }
  const State& TxState() const { return state_; }

  // A typed, non-zero character; TxWindow is the active window. Enter starts a new line and
  // queues CR; an accepted key is echoed and queued (lost when TxBuffer is full); a refused
  // key shows RefusedMark and queues nothing.
  void AcceptTypedChar(std::uint8_t typed);

  // While keyed and the UART's holding register is empty: sends the first character of
  // TxBuffer (a CR as CR and LF) and removes it. True when a character was taken, even one
  // that no table holds and that so sends nothing.
  bool TxPace();

  // The idle character: while keyed with nothing queued and the UART ready, the TxShift
  // code. True when it was sent.
  bool SendIdle();

  // Upper-cases a to z, echoes the character in OnlineTxWindow and sends it.
  void TransmitChar(std::uint8_t character);
  // The character's code, preceded by the shift code of its table unless TxShift already
  // selects that table. A character in no table sends nothing and keeps TxShift.
  void EncodeAndSend(std::uint8_t character);
  // TxShift = shift, then the shift code and the character code.
  void SendShifted(std::uint8_t shift, std::uint8_t code);

 private:
  void Echo(std::uint8_t character);

  const ScreenWindows& windows_;
  State state_;
  Console& console_;
  SerialDriver& serial_;
  Dos& dos_;
};

}  // namespace stentor
