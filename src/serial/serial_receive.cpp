#include "serial/serial_driver.h"
#include "serial/uart_registers.h"

namespace stentor {
namespace {

// The slot after pos; past the last slot comes slot 0. Worked out before it is stored, so a
// position never holds a value outside the ring.
std::uint16_t NextSlot(std::uint16_t pos) {
  return pos + 1 > SerialDriver::kRxEnd ? 0 : static_cast<std::uint16_t>(pos + 1);
}

}  // namespace

// One byte per interrupt. With the ring full the byte stays in the free slot, unread, and
// the next one overwrites it: the newest is lost, the older ones stay.
void SerialDriver::RxInterruptHandler() {
  rxRing_[rxHead_] = ReadRegister(UartRegister::Data);
  const std::uint16_t next = NextSlot(rxHead_);
  if (next != rxTail_) rxHead_ = next;
  pc_.Out(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
}

bool SerialDriver::RxAvailable() const {
  return rxTail_ != rxHead_;
}

// Only after RxAvailable returned true: it does not test for an empty ring.
std::uint8_t SerialDriver::RxRead() {
  const std::uint8_t byte = rxRing_[rxTail_];
  rxTail_ = NextSlot(rxTail_);
  return byte;
}

}  // namespace stentor
