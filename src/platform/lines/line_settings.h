#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace stentor {

enum class LineParity : std::uint8_t { None, Odd, Even, Mark, Space };

// A UART's framing and rate as its line control register and divisor latch give them.
struct LineSettings {
  static constexpr std::uint32_t kClockRate = 115'200;  // the 1.8432 MHz crystal over 16

  std::uint16_t divisor = 12;  // the latch's 0 counts as 65536
  int dataBits = 8;            // 5 to 8
  LineParity parity = LineParity::None;
  bool longStop = false;  // two stop bits; one and a half with 5 data bits

  bool operator==(const LineSettings&) const = default;
};

// 115200 / divisor.
double Baud(const LineSettings& settings);
// The rate as a whole number of baud, as a tty takes it (110.03 baud gives 110).
std::uint32_t WholeBaud(const LineSettings& settings);
// Start, data, parity and stop bits of one character, in half bits (15 for 5N1.5).
int HalfBitsPerCharacter(const LineSettings& settings);
// The time one character takes on the line at the programmed rate.
Micros CharacterTime(const LineSettings& settings);

// "5N1.5", "8N1", "7E2".
std::string FramingText(int dataBits, LineParity parity, bool longStop);
std::string FramingText(const LineSettings& settings);

}  // namespace stentor
