#include "serial/serial_driver.h"
#include "serial/serial_tables.h"
#include "serial/uart_registers.h"

namespace stentor {
namespace {

bool FramingKnown(std::uint8_t baud, std::uint8_t parity, std::uint8_t wordLength,
                  std::uint8_t stop) {
  return baud < kDivisorTable.size() && parity < kParityBits.size() &&
         wordLength < kWordLengthBits.size() && stop < kStopBitsTable.size();
}

std::uint8_t LineControl(std::uint8_t parity, std::uint8_t wordLength, std::uint8_t stop) {
  return static_cast<std::uint8_t>(kParityBits[parity] | kWordLengthBits[wordLength] |
                                   kStopBitsTable[stop]);
}

}  // namespace

// A port the BIOS does not list (word 0), or an index outside the tables, opens nothing: no
// I/O port is touched, the vector and the 8259 mask stay as they are and OpenBase stays 0.
void SerialDriver::SerialOpen(std::uint8_t port, std::uint8_t baud, std::uint8_t parity,
                              std::uint8_t wordLength, std::uint8_t stop) {
  rxTail_ = 0;
  rxHead_ = 0;
  rxRing_.fill(0);
  const bool known = port < portBase_.size() && FramingKnown(baud, parity, wordLength, stop);
  openBase_ = known ? portBase_[port] : 0;
  if (openBase_ == 0) return;
  openIndex_ = port;
  DrainUart();

  const std::uint8_t vector = kIrqVectorTable[port];
  savedVector_ = pc_.GetVector(vector);
  pc_.SetVector(vector, [this] { RxInterruptHandler(); });

  pc_.DisableInterrupts();
  const std::uint16_t divisor = kDivisorTable[baud];
  WriteRegister(UartRegister::LineControl, kLcrDivisorLatch);
  WriteRegister(kDivisorHigh, static_cast<std::uint8_t>(divisor >> 8));
  WriteRegister(kDivisorLow, static_cast<std::uint8_t>(divisor & 0xFF));
  WriteRegister(UartRegister::LineControl, LineControl(parity, wordLength, stop));
  WriteRegister(UartRegister::ModemControl, kMcrKeyed);
  WriteRegister(UartRegister::InterruptEnable, kIerReceivedData);
  pc_.Out(Pic8259::kMaskPort,
          static_cast<std::uint8_t>(pc_.In(Pic8259::kMaskPort) & kPicUnmaskTable[port]));
  pc_.EnableInterrupts();
}

void SerialDriver::SerialClose() {
  if (openBase_ == 0) return;
  pc_.DisableInterrupts();
  WriteRegister(UartRegister::ModemControl, kMcrOff);
  pc_.Out(Pic8259::kMaskPort,
          static_cast<std::uint8_t>(pc_.In(Pic8259::kMaskPort) | kPicMaskSerialIrqs));
  WriteRegister(UartRegister::InterruptEnable, kIerNone);
  DrainUart();
  openBase_ = 0;
  pc_.SetVector(kIrqVectorTable[openIndex_], savedVector_);
  pc_.EnableInterrupts();
}

// Clears whatever the UART still has pending: line status, modem status and received data,
// each acknowledged at the 8259.
void SerialDriver::DrainUart() {
  while ((ReadRegister(UartRegister::InterruptId) & kIirNoInterrupt) == 0) {
    static_cast<void>(ReadRegister(UartRegister::LineStatus));
    static_cast<void>(ReadRegister(UartRegister::ModemStatus));
    static_cast<void>(ReadRegister(UartRegister::Data));
    pc_.Out(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
  }
}

}  // namespace stentor
