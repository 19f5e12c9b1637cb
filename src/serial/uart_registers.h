#pragma once

#include <cstdint>

namespace stentor {

// The 8250's registers as offsets from the port's base. Data and InterruptEnable are the
// divisor's low and high byte while LineControl selects the divisor latch.
enum class UartRegister : std::uint8_t {
  Data = 0,  // receive buffer on read, transmit holding register on write
  InterruptEnable = 1,
  InterruptId = 2,
  LineControl = 3,
  ModemControl = 4,
  LineStatus = 5,
  ModemStatus = 6,
};
inline constexpr UartRegister kDivisorLow = UartRegister::Data;
inline constexpr UartRegister kDivisorHigh = UartRegister::InterruptEnable;

constexpr std::uint16_t UartPort(std::uint16_t base, UartRegister reg) {
  return static_cast<std::uint16_t>(base + static_cast<std::uint16_t>(reg));
}

// Interrupt enable.
inline constexpr std::uint8_t kIerNone = 0x00;
inline constexpr std::uint8_t kIerReceivedData = 0x01;

// Interrupt identification: bit 0 set while no interrupt is pending.
inline constexpr std::uint8_t kIirNoInterrupt = 0x01;

// Line control: bit 7 selects the divisor latch.
inline constexpr std::uint8_t kLcrDivisorLatch = 0x80;

// Line status: bit 5 set while the transmit holding register is empty.
inline constexpr std::uint8_t kLsrTransmitHoldingEmpty = 0x20;

// Modem control bits and the three values the driver writes. OUT2 passes the UART's
// interrupt to the bus on PC serial cards; RTS keys the transmitter.
inline constexpr std::uint8_t kMcrDtr = 0x01;
inline constexpr std::uint8_t kMcrRts = 0x02;
inline constexpr std::uint8_t kMcrOut2 = 0x08;
inline constexpr std::uint8_t kMcrKeyed = kMcrDtr | kMcrRts | kMcrOut2;  // 0x0B
inline constexpr std::uint8_t kMcrUnkeyed = kMcrDtr | kMcrOut2;          // 0x09
inline constexpr std::uint8_t kMcrOff = 0x00;

}  // namespace stentor
