#pragma once

#include <cstdint>

#include "platform/lines/line_settings.h"

namespace stentor {

// One asynchronous character on the line: a start bit (space), the data bits from the lowest,
// the parity bit if any, then the stop bits (mark), at a rate in baud.
struct CharacterFrame {
  double Baud = 45.45;
  int DataBits = 5;
  LineParity Parity = LineParity::None;
  int StopHalves = 3;  // stop bits in half bits: 2, 3 or 4

  // Start, data and parity bits: those that carry a level other than the stop's.
  int LeadingBits() const { return 1 + DataBits + (Parity == LineParity::None ? 0 : 1); }
  // The whole character in bits, stop bits included (7.5 for 5N1.5).
  double LengthInBits() const { return LeadingBits() + StopHalves / 2.0; }
};

// The frame a UART programmed with these settings sends and expects.
CharacterFrame FrameFor(const LineSettings& settings);

// The level of bit `index` of the character (0 the start bit, then data, parity, stop):
// true for mark.
bool FrameBitIsMark(const CharacterFrame& frame, std::uint8_t byte, int index);

}  // namespace stentor
