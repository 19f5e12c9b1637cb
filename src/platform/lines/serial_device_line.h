#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/lines/device_problems.h"
#include "platform/lines/line.h"
#include "platform/lines/tty_control.h"

namespace stentor {

// A serial device (/dev/ttyS0, /dev/ttyUSB0, ...). Opened non-blocking and exclusive, with
// RTS dropped and DTR set as the UART says before anything else (Linux raises both on every
// open); raw, no flow control, CLOCAL, and HUPCL so that the transmitter is unkeyed even when
// the program is killed. Its settings are read back: a device that holds another framing or
// rate than asked says so in its status note. A device that goes away while open (a USB
// adapter pulled) is marked lost and closed; the next open tries it again. Closing puts the
// device's settings back as they were found.
class SerialDeviceLine final : public Line {
 public:
  explicit SerialDeviceLine(std::string path);
  ~SerialDeviceLine() override;
  SerialDeviceLine(const SerialDeviceLine&) = delete;
  SerialDeviceLine& operator=(const SerialDeviceLine&) = delete;

  const std::string& Path() const { return path_; }

  // The device exists, is a character device, and this user may read and write it.
  bool Usable() override;
  bool Open(const LineSettings& settings, ModemWires wires) override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  void Configure(const LineSettings& settings) override;
  void SetWires(ModemWires wires) override;
  ModemInputs Inputs() override;

  void CatchUp(Micros now) override;
  void Send(std::uint8_t byte) override;
  std::optional<std::uint8_t> Receive() override;
  bool InputPending() const override { return !input_.empty(); }
  bool Untimed() const override { return false; }
  int WaitFd() const override;
  std::size_t OutputBacklog() override;

  std::string StatusNote() const override { return problem_.Note; }
  std::string Problem() const override { return problem_.Text; }

 private:
  static constexpr std::size_t kInputLimit = 4096;
  static constexpr std::size_t kPendingLimit = 4096;

  bool FailOpen(int fd, int error);
  // A call on the open device failed with error: a device that went away is lost.
  void Check(int error);
  void Lose();
  void ReadInput();
  void WritePending();
  void Release();

  std::string path_;
  int fd_ = -1;
  SavedTty saved_;
  LineProblem problem_;
  std::deque<std::uint8_t> input_;
  std::vector<std::uint8_t> pending_;  // bytes the tty would not take yet
  bool outputQueued_ = false;          // the tty's output queue may hold bytes
};

}  // namespace stentor
