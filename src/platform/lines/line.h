#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/lines/line_settings.h"

namespace stentor {

// The UART's modem-control outputs as the line sees them.
struct ModemWires {
  bool dtr = false;
  bool rts = false;

  bool operator==(const ModemWires&) const = default;
};

// The modem-status inputs the far end drives.
struct ModemInputs {
  bool cts = false;
  bool dsr = false;
  bool ri = false;
  bool dcd = false;

  bool operator==(const ModemInputs&) const = default;
};

// What a UART's wires are connected to: a serial device, the loopback plug, a test's line.
// A line is opened only when the program starts to use its UART, and closed with the port.
class Line {
 public:
  virtual ~Line() = default;

  // Whether the line is there and may be used by this user, checked without opening it (the
  // BIOS COM table lists only such ports). When not, StatusNote and Problem say why.
  virtual bool Usable() = 0;
  // Opens the line if it is not open: the modem wires are set first, then the settings. False
  // when it cannot be opened; StatusNote and Problem say why.
  virtual bool Open(const LineSettings& settings, ModemWires wires) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual void Configure(const LineSettings& settings) = 0;
  virtual void SetWires(ModemWires wires) = 0;
  virtual ModemInputs Inputs() { return {}; }
  // True when reading the inputs costs a system call (a serial device): the UART then reads
  // them only when the program can see them change, rather than at every catch-up.
  virtual bool InputsCostly() const { return false; }

  // Moves bytes between the line and its buffers, and notices a line that went away.
  virtual void CatchUp(Micros now) = 0;
  // The same while the program is busy (Device::CatchUpBusy): a line on a descriptor may
  // leave it unread when it found nothing there a moment ago.
  virtual void CatchUpBusy(Micros now) { CatchUp(now); }
  // A character the UART's shift register has finished sending.
  virtual void Send(std::uint8_t byte) = 0;
  // The next received byte, if one is there.
  virtual std::optional<std::uint8_t> Receive() = 0;
  virtual bool InputPending() const = 0;
  // For a line that paces its input: when the next byte waiting behind InputPending() may be
  // taken; kNoDeadline when none waits.
  virtual Micros NextInputAt() const { return kNoDeadline; }
  // True for a line with no timing of its own (the loopback plug, a test's line): the UART
  // takes its bytes no faster than one per character time.
  virtual bool Untimed() const = 0;
  // A descriptor that turns readable when input arrives; -1 for none (or none to wait on now).
  virtual int WaitFd() const { return -1; }
  // When the line wants to be looked at next although its descriptor is not waited on.
  virtual Micros NextLook() const { return kNoDeadline; }
  // Bytes sent to the line that it has not put on the wire yet.
  virtual std::size_t OutputBacklog() { return 0; }

  // A few characters for the status row: "" when all is well, else why the line cannot be
  // used ("absent", "denied", "busy", "lost", "refused", "error"), or the framing or rate the
  // device holds instead of the one asked for ("8N2!", "300bd!").
  virtual std::string StatusNote() const = 0;
  // One line naming the device and what is wrong with it; "" when nothing is.
  virtual std::string Problem() const = 0;

  // The radio's dial frequency in MHz, when the line is open and reaches a radio that can
  // tell it (a rig keyed through hamlib or rigctld); nothing otherwise.
  virtual std::optional<double> RadioFrequencyMhz() { return std::nullopt; }
};

}  // namespace stentor
