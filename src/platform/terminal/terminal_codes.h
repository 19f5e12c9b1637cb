#pragma once

#include <string>

namespace stentor {

// What a terminal type's terminfo entry says about drawing cells: the strings as terminfo
// has them (parameterised ones still with their parameters, padding marks left out) and the
// flags that change how a cell may be written.
struct TerminalCodes {
  std::string cursorAddress;  // cup: row, column from 0
  std::string clearScreen;    // clear: blank the screen, the cursor to the top left
  std::string attributesOff;  // sgr0
  std::string attributes;     // sgr: all attributes at once; empty when the entry has none
  std::string bold;
  std::string blink;
  std::string reverse;
  std::string foreground;      // setaf, or setf when the entry has only that
  std::string background;      // setab, or setb
  bool pcColourOrder = false;  // setf and setb number the colours blue-green-red from bit 0
  std::string originalPair;    // op: the terminal's own colours back
  std::string scrollRegion;    // csr: the rows from the first to the second (from 0) scroll
  std::string scrollForward;   // ind: at a scroll region's last row, its rows move up one
  std::string marginsOff;      // rmam and smam: auto margins off and on again
  std::string marginsOn;
  bool autoMargin = false;          // am: writing the last column moves the cursor on
  bool lateWrap = false;            // xenl: only the next character wraps
  bool moveInStandout = false;      // msgr: the cursor may move with attributes on
  int attributesWithoutColour = 0;  // ncv: attributes the terminal cannot show with colours

  // The entry ncurses has set up for the terminal (cur_term).
  static TerminalCodes OfCurrentTerminal();
};

// A string of the terminal ncurses has set up, without the padding marks ("$<5>") that only
// tputs understands; empty when the entry has none.
std::string TerminfoString(const char* name);
// A parameterised string with its parameters filled in; empty for an empty one.
std::string WithParameters(const std::string& capability, int first, int second = 0);
// The sgr string for these attributes (the others off).
std::string WithAttributes(const std::string& sgr, bool reverse, bool blink, bool bold);

}  // namespace stentor
