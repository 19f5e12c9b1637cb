#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "teleprinter/baudot_tables.h"

namespace stentor {

// Where the encoder finds a character: the shift code of its table (kLtrs for LatinTable,
// kFigs for FiguresTable, kRus for CyrillicTable) and its code, 1 to 30.
struct BaudotCode {
  std::uint8_t shift = kLtrs;
  std::uint8_t code = 0;
  friend bool operator==(const BaudotCode&, const BaudotCode&) = default;
};

namespace baudot_lookup_detail {

struct Slot {
  bool found = false;
  BaudotCode where;
};

// The encoder's index, built from the decoder's own tables in the search order: code by
// code from 1 to 30, and for each code Latin, then figures, then Cyrillic; the first entry
// that holds a character wins. So LF, space and CR are Latin, and 0xFF is FIGS code 9.
constexpr std::array<Slot, 256> BuildIndex() {
  std::array<Slot, 256> index{};
  constexpr std::array<std::uint8_t, 3> kSearchOrder{kLtrs, kFigs, kRus};
  for (std::uint8_t code = kFirstCharCode; code <= kLastCharCode; ++code) {
    for (const std::uint8_t shift : kSearchOrder) {
      Slot& slot = index[TableEntry(TableForShift(shift), code)];
      if (!slot.found) slot = Slot{true, BaudotCode{shift, code}};
    }
  }
  return index;
}

inline constexpr std::array<Slot, 256> kIndex = BuildIndex();

}  // namespace baudot_lookup_detail

// The table and code of a character, or nothing when no table holds it (the asterisk, the
// small Cyrillic letters, Ч, Ъ, Ё and ё among others).
constexpr std::optional<BaudotCode> BaudotLookup(std::uint8_t character) {
  const auto& slot = baudot_lookup_detail::kIndex[character];
  if (!slot.found) return std::nullopt;
  return slot.where;
}

}  // namespace stentor
