#include "serial/serial_driver.h"

#include "serial/uart_registers.h"

namespace stentor {

SerialDriver::SerialDriver(Pc& pc) : pc_(pc) {}

void SerialDriver::SerialInit() {
  for (std::size_t k = 0; k < portBase_.size(); ++k) {
    portBase_[k] = pc_.BiosWord(static_cast<std::uint16_t>(Pc::kBiosComTable + 2 * k));
  }
  openBase_ = 0;
  rxTail_ = 0;
  rxHead_ = 0;
  Dos& dos = pc_.DosServices();
  savedExitHandler_ = dos.ExitProc();
  dos.SetExitProc([this] { SerialExitHook(); });
}

std::uint8_t SerialDriver::SelectPortIndex(std::int16_t portNumber) {
  if (portNumber >= 1 && portNumber <= 4) portIndex_ = static_cast<std::uint8_t>(portNumber - 1);
  return portIndex_;
}

// Runs on every end of the program: releases the port, then lets the chain go on with the
// handler this one displaced.
void SerialDriver::SerialExitHook() {
  SerialClose();
  pc_.DosServices().SetExitProc(savedExitHandler_);
}

std::uint8_t SerialDriver::ReadRegister(UartRegister reg) {
  return pc_.In(UartPort(openBase_, reg));
}

void SerialDriver::WriteRegister(UartRegister reg, std::uint8_t value) {
  pc_.Out(UartPort(openBase_, reg), value);
}

}  // namespace stentor
