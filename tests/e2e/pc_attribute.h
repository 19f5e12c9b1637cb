#pragma once

#include "terminal_screen.h"

namespace stentor::e2e {

// A cell's colours as the program wrote them, in the PC's numbering: its text attribute
// (low digit the foreground, bits 4 to 6 the background, bit 7 blinking), with blue 1 and
// red 4, where the terminal's palette counts red as 1 and blue as 4.

// The PC colour (1 blue, 4 red, 8-15 bright) that a terminal colour stands for; other values
// (the default colour, the extended palette) unchanged.
int PcColour(int terminalColour);
// The PC foreground of a cell: bright colours drawn as bold on a low colour count 8-15.
int Foreground(const Cell& cell);
// The cell's attribute byte; -1 when a colour is not one of the 16 the program uses.
int PcAttribute(const Cell& cell);

}  // namespace stentor::e2e
