#pragma once

#include <cstdint>
#include <vector>

#include "console/console.h"
#include "console/screen_windows.h"
#include "platform/counted_string.h"
#include "platform/dos.h"

namespace stentor {

// What the transmit window shows of the queue: the characters still to go as they were
// typed, in the window's own colour, each line end starting a new row; before them, dimmed,
// the characters that have gone out since the window was last cleared, as far as they still
// fit; and the refused mark wherever a key was refused or a macro was cut. The window is
// drawn afresh from this record whenever the queue changes other than at its end.
class TxQueueView {
 public:
  // The transmit window's text area.
  static constexpr int kColumns = 78;
  static constexpr int kRows = 3;
  // Sent characters keep the window's background in dark grey.
  static constexpr std::uint8_t kSentForeground = 0x08;

  TxQueueView(const ScreenWindows& windows, Console& console, Dos& dos)
      : windows_(windows), console_(console), dos_(dos) {}

  // A character appended to the queue, shown at the cursor (a CR as a line end). The
  // transmit window is the active window.
  void Queued(std::uint8_t character);
  // The refused mark at the cursor, queueing nothing. The transmit window is active.
  void Refused(std::uint8_t mark);
  // The first queued character has gone out: it is dimmed.
  void Sent(const CountedString& queue);
  // The last queued character was taken back: it goes from the window, with any refused
  // marks after it.
  void Unqueued(const CountedString& queue);
  // The queue was rebuilt (a macro): shown afresh, with the mark after it when cut.
  void Replaced(const CountedString& queue, bool cut, std::uint8_t mark);
  // The window goes blank and forgets what was sent.
  void Cleared();

 private:
  enum class Kind : std::uint8_t { Sent, Queued, Refused };
  struct Entry {
    std::uint8_t character;
    Kind kind;
  };

  void Reconcile(const CountedString& queue);
  void Trim();
  void Render(const CountedString& queue);
  void Put(const Entry& entry);

  const ScreenWindows& windows_;
  Console& console_;
  Dos& dos_;
  std::vector<Entry> entries_;
};

}  // namespace stentor
