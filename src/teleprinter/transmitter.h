#pragma once

#include <cstdint>
#include <functional>

#include "console/console.h"
#include "console/screen_windows.h"
#include "platform/counted_string.h"
#include "platform/dos.h"
#include "serial/serial_driver.h"
#include "teleprinter/baudot_tables.h"
#include "teleprinter/tx_queue_view.h"

namespace stentor {

// Shown in TxWindow in place of a refused key: the small black square.
inline constexpr std::uint8_t RefusedMark = 0xFE;

// The transmit path: typed keys into TxBuffer with their echo in TxWindow, and from the
// front of TxBuffer to the line while keyed, one character per pass, upper-cased, echoed in
// OnlineTxWindow and encoded in Baudot with the shift codes it needs (in ASCII mode as the
// character's own byte). Nothing is taken from the queue, and nothing shown as sent, while
// the line cannot carry it.
class Transmitter {
 public:
  // What the transmit path keeps between passes.
  struct State {
    bool PttOn = false;
    std::uint8_t TxShift = kRus;  // the shift the far end was last told
    CountedString TxBuffer;       // what is queued to be sent
    bool AsciiMode = false;       // the line carries 8-bit characters, no shift codes
  };
  // Whether the line behind the open port carries what the UART sends (a device that went
  // away does not).
  using LineCheck = std::function<bool()>;

  Transmitter(const ScreenWindows& windows, Console& console, SerialDriver& serial, Dos& dos)
      : windows_(windows),
        console_(console),
        serial_(serial),
        dos_(dos),
        view_(windows, console, dos) {}

  State& TxState() { return state_; }
  const State& TxState() const { return state_; }
  void SetLineCheck(LineCheck check) { lineCheck_ = std::move(check); }

  // A typed, non-zero character; TxWindow is the active window. Enter starts a new line and
  // queues CR; an accepted key is echoed and queued; Backspace takes the last queued
  // character back. A refused key, and a character that does not fit, shows RefusedMark with
  // a beep and queues nothing.
  void AcceptTypedChar(std::uint8_t typed);
  // The queue rebuilt as a whole (a macro appended to it); cut: the text did not fit whole,
  // which the window shows with RefusedMark and a beep where it ends.
  void ReplaceQueue(const CountedString& queue, bool cut);
  // Empties the queue and the transmit window.
  void ClearQueue();
  // The transmitter was keyed: the far end is told the current shift before anything else.
  void KeyUp();

  // While keyed, the line up and the UART's holding register empty: sends the first
  // character of TxBuffer (a CR as CR and LF) and removes it. True when a character was
  // taken, even one that no table holds and that so sends nothing. After KeyUp the first
  // step sends the shift code alone.
  bool TxPace();

  // The idle character: while keyed in Baudot with nothing queued, the line up and the UART
  // ready, the TxShift code. True when it was sent. ASCII leaves the line idle at mark.
  bool SendIdle();

  // Upper-cases a to z, echoes the character in OnlineTxWindow and sends it.
  void TransmitChar(std::uint8_t character);
  // The character's code, preceded by the shift code of its table unless TxShift already
  // selects that table. A character in no table sends nothing and keeps TxShift. In ASCII
  // mode the character's own byte.
  void EncodeAndSend(std::uint8_t character);
  // TxShift = shift, then the shift code and the character code.
  void SendShifted(std::uint8_t shift, std::uint8_t code);

 private:
  bool LineCarries();
  void Refuse();
  void TakeBack();

  const ScreenWindows& windows_;
  State state_;
  Console& console_;
  SerialDriver& serial_;
  Dos& dos_;
  TxQueueView view_;
  LineCheck lineCheck_;
  bool preamblePending_ = false;
};

}  // namespace stentor
