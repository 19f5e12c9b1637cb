#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace stentor::screenshot {

// The far station's teleprinter: Latin letters and figures in the 5-bit code, each text sent
// with the shift codes it needs (LTRS 31, FIGS 27) and space, CR and LF bare, as they stand at
// the same codes in every shift. Kept apart from the program's own tables, so that a wrong
// entry there shows as a wrong character on the picture.
class FarStation {
 public:
  static constexpr std::uint8_t kLtrs = 31;
  static constexpr std::uint8_t kFigs = 27;

  // The shift the far end was last told; the first letter of a station starting in figures
  // goes out after LTRS.
  explicit FarStation(std::uint8_t shift = kFigs) : shift_(shift) {}

  // The codes of an ASCII text (upper-case letters, digits, - ' , : ( + ) ? . / = space CR
  // LF). Throws std::invalid_argument naming a character of neither shift.
  std::string Encode(std::string_view text);

  // The code of a character in the letters (true) or the figures shift; 0 for none.
  static std::uint8_t LetterCode(char c);
  static std::uint8_t FigureCode(char c);

 private:
  std::uint8_t shift_;
};

}  // namespace stentor::screenshot
