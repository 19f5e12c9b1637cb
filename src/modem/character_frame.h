#pragma once

#include <cstdint>

namespace stentor {

// The parity bit of a character, if it has one.
enum class FrameParity : std::uint8_t { None, Odd, Even, Mark, Space };

// One asynchronous character on the line: a start bit (space), the data bits from the lowest,
// the parity bit if any, then the stop bits (mark), at a rate in baud.
struct CharacterFrame {
  double baud = 45.45;
  int dataBits = 5;
  FrameParity parity = FrameParity::None;
  int stopHalves = 3;  // stop bits in half bits: 2, 3 or 4

  // Start, data and parity bits: those that carry a level other than the stop's.
  int LeadingBits() const { return 1 + dataBits + (parity == FrameParity::None ? 0 : 1); }
  // The whole character in bits, stop bits included (7.5 for 5N1.5).
  double LengthInBits() const { return LeadingBits() + stopHalves / 2.0; }
};

// The level of bit `index` of the character (0 the start bit, then data, parity, stop):
// true for mark.
bool FrameBitIsMark(const CharacterFrame& frame, std::uint8_t byte, int index);

}  // namespace stentor
