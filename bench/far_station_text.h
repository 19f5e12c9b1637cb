#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What the receive-cost benchmark's far station sends: a contact's lines over and over, as
// line bytes, with where each byte leaves the receive window's cursor.
namespace stentor::bench {

// A byte on the line and what it shows: the receive window's line it is on (counted from 0,
// a line end starts the next) and the cells written on that line after it. A shift code or a
// line feed shows nothing (`shows` false) and leaves the position as it was.
struct FarByte {
  char byte = 0;
  bool shows = false;
  std::size_t line = 0;
  int cells = 0;
  char shown = 0;  // the character it shows (ASCII), 0 for none
};

// The Baudot bytes of a text as a far station sends it, from the letters shift.
std::vector<FarByte> FarStationText(std::string_view text);

// At least `count` bytes of the contact's text: Baudot (with the shift codes a far station
// sends) or, for an 8-bit line, the ASCII text itself. In ASCII the program drops the line
// ends, so the position is not followed (`shows` is false throughout).
std::vector<FarByte> FarStationBytes(std::size_t count, bool ascii);

}  // namespace stentor::bench
