#include "platform/pic8259.h"

#include <bit>

namespace stentor {
namespace {

// Command-port values other than the end of interrupt: bits 4 and 3 tell the command words
// apart (ICW1 has bit 4, OCW3 has bit 3, OCW2 neither).
constexpr std::uint8_t kIcw1Bit = 0x10;
constexpr std::uint8_t kOcw3Bit = 0x08;
constexpr std::uint8_t kOcw2CommandMask = 0xE0;
constexpr std::uint8_t kOcw2LevelMask = 0x07;
constexpr std::uint8_t kOcw3ReadRegister = 0x02;  // set: bit 0 picks the register to read
constexpr std::uint8_t kOcw3ReadInService = 0x01;

constexpr std::uint8_t Bit(int irq) {
  return static_cast<std::uint8_t>(1u << irq);
}

bool ValidIrq(int irq) {
  return irq >= 0 && irq < Pic8259::kInputs;
}

}  // namespace

void Pic8259::SetLine(int irq, bool raised) {
  if (!ValidIrq(irq)) return;
  const std::uint8_t bit = Bit(irq);
  if (raised) {
    if (!(lines_ & bit)) requests_ |= bit;
    lines_ |= bit;
  } else {
    requests_ &= static_cast<std::uint8_t>(~bit);
    lines_ &= static_cast<std::uint8_t>(~bit);
  }
}

std::uint8_t Pic8259::ReadPort(std::uint16_t port) const {
  if (port == kMaskPort) return mask_;
  return readInService_ ? inService_ : requests_;
}

void Pic8259::WritePort(std::uint16_t port, std::uint8_t value) {
  if (port == kMaskPort) {
    mask_ = value;
  } else if (port == kCommandPort) {
    WriteCommand(value);
  }
}

void Pic8259::WriteCommand(std::uint8_t value) {
  if (value & kIcw1Bit) return;  // re-initialisation: the PC's programming is kept
  if (value & kOcw3Bit) {
    if (value & kOcw3ReadRegister) readInService_ = (value & kOcw3ReadInService) != 0;
    return;
  }
  const auto command = static_cast<std::uint8_t>(value & kOcw2CommandMask);
  if (command == kEndOfInterrupt) {
    // Non-specific: the highest-priority (lowest-numbered) IRQ in service ends.
    for (int irq = 0; irq < kInputs; ++irq) {
      if (inService_ & Bit(irq)) return EndInterrupt(irq);
    }
  } else if (command == kSpecificEndOfInterrupt) {
    EndInterrupt(value & kOcw2LevelMask);
  }
}

void Pic8259::EndInterrupt(int irq) {
  inService_ &= static_cast<std::uint8_t>(~Bit(irq));
}

// The highest-priority (lowest) request not masked, unless an interrupt of that priority or
// higher is in service. Asked at every service of the PC, nearly always with nothing to find.
std::optional<int> Pic8259::PendingIrq() const {
  const auto open = static_cast<std::uint8_t>(requests_ & ~mask_);
  if (open == 0) return std::nullopt;
  const int request = std::countr_zero(open);
  const int serving = inService_ == 0 ? kInputs : std::countr_zero(inService_);
  if (serving <= request) return std::nullopt;
  return request;
}

void Pic8259::Acknowledge(int irq) {
  if (!ValidIrq(irq)) return;
  inService_ |= Bit(irq);
  requests_ &= static_cast<std::uint8_t>(~Bit(irq));
}

}  // namespace stentor
