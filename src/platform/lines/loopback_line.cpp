#include "platform/lines/loopback_line.h"

namespace stentor {

bool LoopbackLine::Open(const LineSettings&, ModemWires wires) {
  open_ = true;
  wires_ = wires;
  return true;
}

void LoopbackLine::Close() {
  open_ = false;
  wires_ = {};
  returning_.clear();
}

ModemInputs LoopbackLine::Inputs() {
  if (!open_) return {};
  return {.cts = wires_.rts, .dsr = wires_.dtr, .ri = false, .dcd = wires_.dtr};
}

void LoopbackLine::Send(std::uint8_t byte) {
  if (open_ && wires_.rts) returning_.push_back(byte);
}

std::optional<std::uint8_t> LoopbackLine::Receive() {
  if (returning_.empty()) return std::nullopt;
  const std::uint8_t byte = returning_.front();
  returning_.pop_front();
  return byte;
}

}  // namespace stentor
