#pragma once

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/lines/device_problems.h"
#include "platform/lines/line.h"
#include "platform/lines/port_lock.h"
#include "platform/lines/receive_pacer.h"
#include "platform/lines/tty_control.h"

namespace stentor {

// A serial device (/dev/ttyS0, /dev/ttyUSB0, ...).
//
// Refused without being opened: anything but a character device, the terminal the program
// runs on (by any name), and, when only the PC's usual wiring names it, the system console.
// A console that the wiring names itself is used, and its status note says "console".
//
// Opened non-blocking, after the UUCP lock file is taken and followed by an exclusive flock
// and TIOCEXCL (a port another program holds is "busy", for root too), with RTS dropped and
// DTR set as the UART says before anything else (Linux raises both on every open while the
// tty's speed is not 0); raw, no flow control, CLOCAL, and HUPCL so that the transmitter is
// unkeyed even when the program is killed. Its settings are read back: a device that holds
// another framing or rate than asked says so in its status note.
//
// Closed by the program, the line drops its modem wires but keeps the device open, so that a
// reopen (at every change of speed or format) does not pulse RTS; the reopen takes up the
// same descriptor with the new settings and none of the input that came meanwhile. Only the
// line's end closes the device: its settings put back as they were found but with the speed
// 0, TIOCNXCL, the locks released. A device that goes away while open (a USB adapter pulled)
// is marked lost and closed; the next open tries it again.
//
// Received bytes go on to the UART no faster than the wire brings them (ReceivePacer).
class SerialDeviceLine final : public Line {
 public:
  // Whether the configuration names the device or it is the PC's usual wiring.
  enum class Naming { Usual, Named };

  // The lock file goes in lockDir, the system's lock directory when none is given.
  explicit SerialDeviceLine(std::string path, Naming naming = Naming::Named,
                            std::filesystem::path lockDir = {});
  ~SerialDeviceLine() override;
  SerialDeviceLine(const SerialDeviceLine&) = delete;
  SerialDeviceLine& operator=(const SerialDeviceLine&) = delete;

  const std::string& Path() const { return path_; }

  // The device exists, is a character device that may be a port, and this user may read and
  // write it.
  bool Usable() override;
  bool Open(const LineSettings& settings, ModemWires wires) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  void Configure(const LineSettings& settings) override;
  void SetWires(ModemWires wires) override;
  ModemInputs Inputs() override;
  bool InputsCostly() const override { return true; }

  void CatchUp(Micros now) override;
  void CatchUpBusy(Micros now) override;
  void Send(std::uint8_t byte) override;
  std::optional<std::uint8_t> Receive() override;
  bool InputPending() const override { return !input_.empty() && pacer_.Allowed(); }
  Micros NextInputAt() const override;
  bool Untimed() const override { return false; }
  // Not waited on while the line is busy: bytes found by reads less than a frame apart. It is
  // then read once a frame (NextLook), and waited on again once a read finds nothing a frame
  // after the last bytes.
  int WaitFd() const override;
  Micros NextLook() const override;
  std::size_t OutputBacklog() override;

  std::string StatusNote() const override;
  std::string Problem() const override { return problem_.text; }

  // The descriptor is still open while the line is closed (for tests).
  bool Holding() const { return fd_ >= 0; }

 private:
  static constexpr std::size_t kInputLimit = 4096;
  static constexpr std::size_t kPendingLimit = 4096;

  bool Refused(const LineProblem& problem);
  bool OpenDevice();
  bool TakeUp();
  bool FailOpen(int fd, int error);
  // A call on the open device failed with error: a device that went away is lost.
  void Check(int error);
  void Lose();
  void ReadInput(Micros now);
  void NoteFound(Micros now);
  void WritePending();
  void Release();
  void EndHolding();

  std::string path_;
  Naming naming_;
  bool console_ = false;  // the system console, named by the wiring
  PortLock lock_;
  int fd_ = -1;
  bool open_ = false;
  SavedTty saved_;
  LineProblem problem_;
  LineSettings settings_;
  ModemWires wires_;
  ReceivePacer pacer_;
  Micros now_ = 0;
  std::deque<std::uint8_t> input_;
  std::vector<std::uint8_t> pending_;     // bytes the tty would not take yet
  bool outputQueued_ = false;             // the tty's output queue may hold bytes
  Micros lastLook_ = 0;                   // when the device was last read
  bool lastLookFound_ = true;             // and whether more may be waiting
  Micros lastFoundAt_ = -kFrameInterval;  // the last read that found bytes
  bool busy_ = false;                     // bytes keep coming: read once a frame
};

}  // namespace stentor
