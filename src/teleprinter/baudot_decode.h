#pragma once

#include <cstdint>

#include "shell/program_state.h"

namespace stentor {

// Decodes a received Baudot code under RxShift: a shift code (LTRS, FIGS, and RUS while
// RusEnabled is on) changes RxShift and gives 0; a RUS code while RusEnabled is off is
// ignored. Any other code gives its entry of the selected table, 0xFF included. Shifts lock.
// A byte above 31 is no Baudot code and gives 0.
std::uint8_t BaudotDecode(ProgramState& state, std::uint8_t code);

// The ASCII-mode receive filter: printable ASCII and the Cyrillic letters pass, control
// characters, box-drawing characters and the top of the code page give 0.
std::uint8_t AsciiFilter(std::uint8_t byte);

}  // namespace stentor
