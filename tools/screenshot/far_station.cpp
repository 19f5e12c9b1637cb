#include "far_station.h"

#include <array>
#include <stdexcept>

namespace stentor::screenshot {
namespace {

// The character of each code 1 to 30 (index 0 is code 1); '\0' where the shift has none, and
// at code 27, which is FIGS itself. Codes 2, 4 and 8 are LF, space and CR in both shifts.
constexpr std::array<char, 30> kLetters = {'E', '\n', 'A', ' ', 'S', 'I', 'U', '\r', 'D', 'R',
                                           'J', 'N',  'F', 'C', 'K', 'T', 'Z', 'L',  'W', 'H',
                                           'Y', 'P',  'Q', 'O', 'B', 'G', 0,   'M',  'X', 'V'};
constexpr std::array<char, 30> kFigures = {'3', '\n', '-', ' ', '\'', '8', '7', '\r', 0,   '4',
                                           0,   ',',  0,   ':', '(',  '5', '+', ')',  '2', 0,
                                           '6', '0',  '1', '9', '?',  0,   0,   '.',  '/', '='};

std::uint8_t CodeIn(const std::array<char, 30>& table, char c) {
  if (c == 0) return 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i] == c) return static_cast<std::uint8_t>(i + 1);
  }
  return 0;
}

bool Bare(char c) {
  return c == ' ' || c == '\r' || c == '\n';
}

}  // namespace

std::uint8_t FarStation::LetterCode(char c) {
  return CodeIn(kLetters, c);
}
std::uint8_t FarStation::FigureCode(char c) {
  return CodeIn(kFigures, c);
}

std::string FarStation::Encode(std::string_view text) {
  std::string codes;
  for (const char c : text) {
    const std::uint8_t letter = LetterCode(c);
    if (Bare(c)) {
      codes.push_back(static_cast<char>(letter));
      continue;
    }
    const std::uint8_t figure = FigureCode(c);
    if (letter == 0 && figure == 0) {
      throw std::invalid_argument(std::string("no 5-bit code for '") + c + "'");
    }
    const std::uint8_t shift = letter != 0 ? kLtrs : kFigs;
    if (shift != shift_) codes.push_back(static_cast<char>(shift_ = shift));
    codes.push_back(static_cast<char>(letter != 0 ? letter : figure));
  }
  return codes;
}

}  // namespace stentor::screenshot
