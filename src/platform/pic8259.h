#pragma once

#include <cstdint>
#include <optional>

namespace stentor {

// The master 8259 interrupt controller as the PC programs it: edge-triggered inputs, IRQ n on
// vector 8 + n, the interrupt mask register at port 0x21, end of interrupt at port 0x20
// (non-specific 0x20, or specific 0x60 + n), and the request or in-service register read at
// port 0x20 as OCW3 selects (the request register until told otherwise).
class Pic8259 {
 public:
  static constexpr int kInputs = 8;
  static constexpr std::uint16_t kCommandPort = 0x20;
  static constexpr std::uint16_t kMaskPort = 0x21;
  static constexpr std::uint8_t kEndOfInterrupt = 0x20;
  static constexpr std::uint8_t kSpecificEndOfInterrupt = 0x60;  // + the IRQ
  static constexpr std::uint8_t kVectorBase = 0x08;

  // Level of an IRQ input as the device drives it. A rising edge requests the interrupt; as on
  // the chip, the request lasts only while the line stays raised until the CPU takes it, so a
  // line that falls first leaves nothing behind. IRQs outside 0 to 7 are ignored.
  void SetLine(int irq, bool raised);
  std::uint8_t ReadPort(std::uint16_t port) const;
  void WritePort(std::uint16_t port, std::uint8_t value);

  // The IRQ that the controller would pass to the CPU now: requested, unmasked and not
  // behind an interrupt of equal or higher priority still in service.
  std::optional<int> PendingIrq() const;
  // The CPU took the IRQ: it is in service until the end of interrupt.
  void Acknowledge(int irq);

  std::uint8_t Mask() const { return mask_; }
  std::uint8_t Requests() const { return requests_; }
  std::uint8_t InService() const { return inService_; }

 private:
  void WriteCommand(std::uint8_t value);
  void EndInterrupt(int irq);

  std::uint8_t lines_ = 0;
  std::uint8_t requests_ = 0;
  std::uint8_t mask_ = 0xB8;  // as the BIOS leaves it: timer, keyboard, cascade and FDC open
  std::uint8_t inService_ = 0;
  bool readInService_ = false;
};

}  // namespace stentor
