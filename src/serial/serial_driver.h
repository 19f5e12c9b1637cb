#pragma once

#include <array>
#include <cstdint>

#include "platform/pc.h"

namespace stentor {

enum class UartRegister : std::uint8_t;

// The UART driver: one port open at a time, received bytes stored by the interrupt handler
// in RxRing, polled transmission, PTT on RTS, and an exit handler that always releases the
// port. It shows no text and reports no errors.
class SerialDriver {
 public:
  static constexpr std::uint16_t kRxEnd = 2048;  // the ring's last slot

  explicit SerialDriver(Pc& pc);

  // Copies the BIOS COM table, resets the ring and hooks SerialExitHook into the exit chain.
  void SerialInit();
  // Maps PortNumber 1 to 4 to PortIndex 0 to 3; any other number keeps the index.
  std::uint8_t SelectPortIndex(std::int16_t portNumber);
  void SerialOpen(std::uint8_t port, std::uint8_t baud, std::uint8_t parity,
                  std::uint8_t wordLength, std::uint8_t stop);
  void SerialClose();
  void SetPtt(bool on);
  bool RxAvailable() const;
  std::uint8_t RxRead();
  // True while the transmit holding register is full; false with no port open.
  bool TxBusy();
  // Waits, without limit, until the holding register is empty (at once with no port open),
  // resting in the PC meanwhile.
  void AwaitTxReady();
  void SendByte(std::uint8_t byte);

  std::uint8_t PortIndex() const { return portIndex_; }
  std::uint16_t OpenBase() const { return openBase_; }
  // The BIOS word of a port: 0 when the BIOS lists no port there.
  std::uint16_t PortBase(std::uint8_t index) const { return portBase_[index & 3]; }

 private:
  void DrainUart();
  void RxInterruptHandler();
  void SerialExitHook();
  std::uint8_t ReadRegister(UartRegister reg);
  void WriteRegister(UartRegister reg, std::uint8_t value);

  Pc& pc_;
  std::array<std::uint16_t, 4> portBase_{};
  std::uint8_t portIndex_ = 0;
  std::uint16_t openBase_ = 0;
  std::uint8_t openIndex_ = 0;
  InterruptVector savedVector_;
  Dos::ExitHandler savedExitHandler_;
  std::array<std::uint8_t, kRxEnd + 1> rxRing_{};
  std::uint16_t rxHead_ = 0;
  std::uint16_t rxTail_ = 0;
};

}  // namespace stentor
