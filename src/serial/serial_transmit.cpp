#include "serial/serial_driver.h"
#include "serial/uart_registers.h"

namespace stentor {

// With no port open no I/O port is read, and the answer is false so that a caller waiting
// for the transmitter is not held for ever.
bool SerialDriver::TxBusy() {
  if (openBase_ == 0) return false;
  return (ReadRegister(UartRegister::LineStatus) & kLsrTransmitHoldingEmpty) == 0;
}

void SerialDriver::AwaitTxReady() {
  while (TxBusy()) pc_.AwaitDevice();
}

// Waits for the holding register to empty; with no port open the byte is dropped.
void SerialDriver::SendByte(std::uint8_t byte) {
  if (openBase_ == 0) return;
  AwaitTxReady();
  WriteRegister(UartRegister::Data, byte);
}

// RTS is the PTT line; DTR and OUT2 stay on while the port is open.
void SerialDriver::SetPtt(bool on) {
  if (openBase_ == 0) return;
  WriteRegister(UartRegister::ModemControl, on ? kMcrKeyed : kMcrUnkeyed);
}

}  // namespace stentor
