#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The 5-bit teleprinter code as the far end of the line speaks it, for the end-to-end tests:
// the three shifts' tables, kept here apart from the program's own so that a wrong entry
// there shows up as a wrong byte on the line or a wrong character on the screen.
namespace stentor::e2e::baudot {

inline constexpr std::uint8_t kLtrs = 31;  // Latin letters
inline constexpr std::uint8_t kFigs = 27;  // figures (and Ш Щ Э Ю)
inline constexpr std::uint8_t kRus = 0;    // Cyrillic letters

inline constexpr std::uint8_t kCr = 8;
inline constexpr std::uint8_t kLf = 2;
inline constexpr std::uint8_t kSpace = 4;

// The character of a code (1 to 30, but 27) in a shift (kLtrs, kFigs or kRus); nothing for
// the shift codes and for FIGS code 9, which has no character. CR and LF are U+000D, U+000A.
std::optional<char32_t> Character(std::uint8_t shift, std::uint8_t code);

// Where a character stands when the tables are searched code by code from 1 to 30, Latin,
// then figures, then Cyrillic, as the program's encoder searches them (so space, CR and LF
// are Latin).
struct Place {
  std::uint8_t shift = kLtrs;
  std::uint8_t code = 0;
};
std::optional<Place> Find(char32_t character);

// The UTF-8 text as code points; throws std::invalid_argument on malformed UTF-8.
std::u32string DecodeUtf8(std::string_view text);

// The text in code page 866, as the program shows and logs it: ASCII and the capital
// Cyrillic letters А to Я (the only ones the code has) and Ё; nothing for another character.
std::optional<std::string> Cp866(std::u32string_view text);

// Code page 866 bytes as UTF-8 for a message: ASCII and the capital Cyrillic letters as they
// are, every other byte as \xHH.
std::string Cp866ToUtf8(std::string_view bytes);

// A sender's side of the line: the shift it last sent, and the bytes of a text.
class Sender {
 public:
  explicit Sender(std::uint8_t shift) : shift_(shift) {}

  // As the program sends a character: upper case is the caller's business; a character of no
  // table sends nothing; a character of another table than the shift goes out after that
  // table's shift code, space, CR and LF included (they are Latin).
  std::string AsProgram(std::u32string_view text);
  // As a far station sends: space, CR and LF bare in every shift, since they stand at the
  // same codes in all three; a character of no table throws std::invalid_argument.
  std::string AsFarStation(std::u32string_view text);

  // Raw bytes went out: the last shift code among them is the shift now.
  void Sent(std::string_view bytes);

  std::uint8_t Shift() const { return shift_; }

 private:
  void Put(std::string& bytes, const Place& place);

  std::uint8_t shift_;
};

}  // namespace stentor::e2e::baudot
