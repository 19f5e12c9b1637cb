#include "platform/pic8259.h"

namespace stentor {

void Pic8259::SetLine(int irq, bool raised) {
  const auto bit = static_cast<std::uint8_t>(1u << irq);
  if (raised && !(lines_ & bit)) requests_ = static_cast<std::uint8_t>(requests_ | bit);
  lines_ = raised ? static_cast<std::uint8_t>(lines_ | bit) : static_cast<std::uint8_t>(lines_ & ~bit);
}

std::uint8_t Pic8259::ReadPort(std::uint16_t port) const {
  return port == kMaskPort ? mask_ : 0x00;
}

void Pic8259::WritePort(std::uint16_t port, std::uint8_t value) {
  if (port == kMaskPort) {
    mask_ = value;
  } else if (port == kCommandPort && value == kEndOfInterrupt) {
    // Non-specific EOI: the highest-priority (lowest-numbered) IRQ in service ends.
    for (int irq = 0; irq < 8; ++irq) {
      if (inService_ & (1u << irq)) {
        inService_ = static_cast<std::uint8_t>(inService_ & ~(1u << irq));
        break;
      }
    }
  }
}

std::optional<int> Pic8259::PendingIrq() const {
  for (int irq = 0; irq < 8; ++irq) {
    if (inService_ & (1u << irq)) return std::nullopt;
    if ((requests_ & ~mask_) & (1u << irq)) return irq;
  }
  return std::nullopt;
}

void Pic8259::Acknowledge(int irq) {
  inService_ = static_cast<std::uint8_t>(inService_ | (1u << irq));
  requests_ = static_cast<std::uint8_t>(requests_ & ~(1u << irq));
}

}  // namespace stentor
