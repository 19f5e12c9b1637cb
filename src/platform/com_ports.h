#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/com_wiring.h"
#include "platform/uart8250.h"

namespace stentor {

class Pc;

// The PC's four serial cards: a UART at 0x3F8, 0x2F8, 0x3E8 and 0x2E8 (IRQ 4, 3, 4, 3) for
// COM1 to COM4, each wired to its line as the wiring says. A port whose line can be used (the
// loopback plug always; a device that exists and this user may read and write) is mapped
// into the I/O space and listed in the BIOS COM table; the others read 0 there, and their
// status note and problem say why. No device is opened here: a UART opens its line when the
// program starts to program it.
class ComPorts {
 public:
  static constexpr int kCount = 4;
  struct Card {
    std::uint16_t base;
    int irq;
  };
  static constexpr std::array<Card, kCount> kCards{
      {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}}};

  // Builds the cards on the PC and fills the BIOS COM table. The PC owns the UARTs; what is
  // returned reads their notes and must not outlive the PC. makeOther, when given, is asked
  // first for each wiring other than the loopback plug.
  static std::unique_ptr<ComPorts> Wire(Pc& pc, const ComWiring& wiring,
                                        const LineMaker& makeOther = {});

  // For the status row, after the port's name: "" when the port is fine.
  std::string StatusNote(int index) const;
  // For the exit message: one line naming the device and the reason; "" when none.
  std::string Problem(int index) const;
  // The dial frequency of the radio behind the port's line, when it can tell it.
  std::optional<double> RadioFrequencyMhz(int index);

  Uart8250& Uart(int index) { return *uarts_[static_cast<std::size_t>(index)]; }

 private:
  ComPorts() = default;

  std::array<Uart8250*, kCount> uarts_{};  // owned by the PC
};

}  // namespace stentor
