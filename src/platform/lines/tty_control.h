#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/lines/line.h"
#include "platform/lines/line_settings.h"

namespace stentor {

// The framing and rate a tty holds, as read back after setting it.
struct TtyHeld {
  int dataBits = 8;
  LineParity parity = LineParity::None;
  bool longStop = false;
  std::uint32_t baud = 0;
};

// The calls below return 0 or the errno of the call that failed.

// Sets the tty raw, with no flow control, CLOCAL and HUPCL, at the settings' framing and their
// exact rate (termios2 with BOTHER), then reads back what it holds.
int SetTty(int fd, const LineSettings& settings, TtyHeld* held);
// DTR and RTS through TIOCMGET and TIOCMSET, the other bits kept.
int SetTtyWires(int fd, ModemWires wires);
int ReadTtyInputs(int fd, ModemInputs* inputs);
// Bytes in the tty's output queue (TIOCOUTQ).
int TtyOutputQueue(int fd, std::size_t* bytes);
int MakeTtyExclusive(int fd);
// TIOCNXCL: others may open the tty again (the flag would outlive the program on a tty that
// another process keeps open).
void ReleaseTtyExclusive(int fd);
void DiscardTtyOutput(int fd);
void DiscardTtyInput(int fd);

// A tty's settings as they were found, put back when the line is given up.
class SavedTty {
 public:
  SavedTty();
  ~SavedTty();
  SavedTty(const SavedTty&) = delete;
  SavedTty& operator=(const SavedTty&) = delete;

  int Save(int fd);
  void Restore(int fd) const;
  // Restores with the speed set to 0 (B0), which the tty keeps for its next open: the kernel
  // then does not raise DTR and RTS at that open, as it does while the speed is not 0.
  void RestoreAtZeroSpeed(int fd) const;

 private:
  struct Settings;
  std::unique_ptr<Settings> settings_;
};

}  // namespace stentor
