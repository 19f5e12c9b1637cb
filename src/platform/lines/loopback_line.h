#pragma once

#include <deque>

#include "platform/lines/line.h"

namespace stentor {

// The loopback plug: what goes out while RTS is on comes back in. The plug has no timing of
// its own; the UART takes the bytes back at the programmed character rate. As such plugs are
// wired, RTS also drives CTS, and DTR drives DSR and DCD.
class LoopbackLine final : public Line {
 public:
  bool Usable() override { return true; }
  bool Open(const LineSettings& settings, ModemWires wires) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  void Configure(const LineSettings&) override {}
  void SetWires(ModemWires wires) override { wires_ = wires; }
  ModemInputs Inputs() override;

  void CatchUp(Micros) override {}
  void Send(std::uint8_t byte) override;
  std::optional<std::uint8_t> Receive() override;
  bool InputPending() const override { return !returning_.empty(); }
  bool Untimed() const override { return true; }

  std::string StatusNote() const override { return ""; }
  std::string Problem() const override { return ""; }

 private:
  bool open_ = false;
  ModemWires wires_;
  std::deque<std::uint8_t> returning_;
};

}  // namespace stentor
