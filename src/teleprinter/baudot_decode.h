#pragma once

#include <cstdint>

#include "teleprinter/baudot_tables.h"

namespace stentor {

// The receive side of the teleprinter: the shift that received Baudot is in, whether the RUS
// shift is obeyed, whether the line carries ASCII instead of Baudot, and whether a space
// returns to letters.
struct BaudotReceiver {
  std::uint8_t RxShift = kLtrs;
  bool RusEnabled = false;
  bool AsciiMode = false;
  // Many transmitters take a space to put the receiver back to letters and send no LTRS
  // after it: while on, a space received in FIGS returns RxShift to the letters shift last
  // received (LTRS, or RUS while that is obeyed).
  bool unshiftOnSpace = false;
  std::uint8_t rxLetters = kLtrs;

  // Decodes a received Baudot code under RxShift: a shift code (LTRS, FIGS, and RUS while
  // RusEnabled is on) changes RxShift and gives 0; a RUS code while RusEnabled is off is
  // ignored. Any other code gives its entry of the selected table, 0xFF included. Shifts
  // lock. A byte above 31 is no Baudot code and gives 0.
  std::uint8_t BaudotDecode(std::uint8_t code);

  // A received byte as it is shown: through AsciiFilter in AsciiMode, else BaudotDecode.
  std::uint8_t Decode(std::uint8_t byte);
};

// The ASCII-mode receive filter: printable ASCII and the Cyrillic letters pass, control
// characters, box-drawing characters and the top of the code page give 0.
std::uint8_t AsciiFilter(std::uint8_t byte);

}  // namespace stentor
