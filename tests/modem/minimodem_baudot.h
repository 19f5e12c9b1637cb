#pragma once

// Baudot text as both our modem and minimodem read it, for the interop tests and the modem
// benchmark. minimodem's receiver falls back to letters at a space and a plain teleprinter does
// not, so the encoder sends the shift again after every space and the decoder goes back to
// letters at a space: both conventions then read the same text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stentor::testing {

inline constexpr std::uint8_t kBaudotLf = 2;
inline constexpr std::uint8_t kBaudotSpace = 4;
inline constexpr std::uint8_t kBaudotCr = 8;
inline constexpr std::uint8_t kBaudotFigs = 27;
inline constexpr std::uint8_t kBaudotLtrs = 31;

// Codes 0 to 31; '\0' where the shift has no character both decoders share.
inline constexpr std::array<char, 32> kBaudotLetters{
    '\0', 'E', '\n', 'A', ' ', 'S', 'I', 'U', '\r', 'D', 'R', 'J',  'N', 'F', 'C', 'K',
    'T',  'Z', 'L',  'W', 'H', 'Y', 'P', 'Q', 'O',  'B', 'G', '\0', 'M', 'X', 'V', '\0'};
inline constexpr std::array<char, 32> kBaudotFigures{
    '\0', '3',  '\n', '-', ' ',  '\0', '8', '7', '\r', '\0', '4',  '\0', ',', '\0', ':',  '(',
    '5',  '\0', ')',  '2', '\0', '6',  '0', '1', '9',  '?',  '\0', '\0', '.', '/',  '\0', '\0'};

// The code of a character in a table (codes 1 to 31), 0 when it has none.
inline std::uint8_t BaudotCodeOf(const std::array<char, 32>& table, char c) {
  for (std::size_t code = 1; code < table.size(); ++code) {
    if (table[code] == c) return static_cast<std::uint8_t>(code);
  }
  return 0;
}

// LTRS first, then each character with the shift it needs, a line end ('\n') as CR LF; after
// a space the next character's shift is always sent. Characters of neither table go out as
// figures code 0, which both decoders drop.
inline std::vector<std::uint8_t> MinimodemEncode(std::string_view text) {
  std::vector<std::uint8_t> codes{kBaudotLtrs};
  bool figures = false;
  bool known = true;  // whether the receiver's shift is known (not after a space)
  for (const char c : text) {
    if (c == '\n') {
      codes.insert(codes.end(), {kBaudotCr, kBaudotLf});
    } else if (c == ' ') {
      codes.push_back(kBaudotSpace);
      known = false;
    } else if (const std::uint8_t letter = BaudotCodeOf(kBaudotLetters, c)) {
      if (figures || !known) codes.push_back(kBaudotLtrs);
      figures = false;
      known = true;
      codes.push_back(letter);
    } else {
      if (!figures || !known) codes.push_back(kBaudotFigs);
      figures = true;
      known = true;
      codes.push_back(BaudotCodeOf(kBaudotFigures, c));
    }
  }
  return codes;
}

// Codes back to text, starting in letters and back to letters at each space; CR is dropped,
// LF gives '\n'.
inline std::string MinimodemDecode(const std::vector<std::uint8_t>& codes) {
  std::string text;
  bool figures = false;
  for (const std::uint8_t code : codes) {
    if (code == kBaudotFigs) figures = true;
    if (code == kBaudotLtrs || (code & 0x1F) == kBaudotSpace) figures = false;
    const char c = (figures ? kBaudotFigures : kBaudotLetters)[code & 0x1F];
    if (c != '\0' && c != '\r') text += c;
  }
  return text;
}

}  // namespace stentor::testing
