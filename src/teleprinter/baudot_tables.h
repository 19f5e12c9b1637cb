#pragma once

#include <array>
#include <cstdint>

namespace stentor {

// The Baudot shift codes; also the values of the shift states.
inline constexpr std::uint8_t kLtrs = 31;
inline constexpr std::uint8_t kFigs = 27;
inline constexpr std::uint8_t kRus = 0;

// The three shifts of the 5-bit teleprinter code: Latin letters, figures (with four Cyrillic
// letters) and Cyrillic letters. Each table holds the characters (code page 866) of codes 1 to
// 30; code 27 is the FIGS shift and holds 0xFF in all three, as does FIGS code 9, which has
// no character. LF, space and CR stand at codes 2, 4 and 8 in every shift.
using BaudotTable = std::array<std::uint8_t, 30>;

inline constexpr std::uint8_t kFirstCharCode = 1;
inline constexpr std::uint8_t kLastCharCode = 30;
inline constexpr std::uint8_t kNoCharacter = 0xFF;

// clang-format off
inline constexpr BaudotTable LatinTable{
    'E',  0x0A, 'A',  ' ',  'S',  'I',  'U',  0x0D, 'D',  'R',   // 1 to 10
    'J',  'N',  'F',  'C',  'K',  'T',  'Z',  'L',  'W',  'H',   // 11 to 20
    'Y',  'P',  'Q',  'O',  'B',  'G',  0xFF, 'M',  'X',  'V'};  // 21 to 30

inline constexpr BaudotTable CyrillicTable{
    0x85, 0x0A, 0x80, ' ',  0x91, 0x88, 0x93, 0x0D, 0x84, 0x90,  // Е LF А sp С И У CR Д Р
    0x89, 0x8D, 0x94, 0x96, 0x8A, 0x92, 0x87, 0x8B, 0x82, 0x95,  // Й Н Ф Ц К Т З Л В Х
    0x9B, 0x8F, 0x9F, 0x8E, 0x81, 0x83, 0xFF, 0x8C, 0x9C, 0x86}; // Ы П Я О Б Г -- М Ь Ж

inline constexpr BaudotTable FiguresTable{
    '3',  0x0A, '-',  ' ',  '\'', '8',  '7',  0x0D, 0xFF, '4',   // 1 to 10
    0x9E, ',',  0x9D, ':',  '(',  '5',  '+',  ')',  '2',  0x99,  // Ю , Э : ( 5 + ) 2 Щ
    '6',  '0',  '1',  '9',  '?',  0x98, 0xFF, '.',  '/',  '='};  // 6 0 1 9 ? Ш -- . / =
// clang-format on

// The table a shift state selects: Cyrillic for RUS, figures for FIGS, Latin for LTRS.
constexpr const BaudotTable& TableForShift(std::uint8_t shift) {
  if (shift == kRus) return CyrillicTable;
  if (shift == kFigs) return FiguresTable;
  return LatinTable;
}

// The entry of a character code (1 to 30) in a table.
constexpr std::uint8_t TableEntry(const BaudotTable& table, std::uint8_t code) {
  return table[code - kFirstCharCode];
}

constexpr bool IsShiftCode(std::uint8_t code) {
  return code == kLtrs || code == kFigs || code == kRus;
}

}  // namespace stentor
