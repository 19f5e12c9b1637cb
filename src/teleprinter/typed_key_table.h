#pragma once

#include <array>
#include <cstdint>

namespace stentor {

// Which typed bytes the transmit path queues (Enter aside, which it handles by itself): the
// characters of the code tables and a few that no table holds (the asterisk, the small
// Cyrillic letters), which are queued and shown but send nothing. Control keys, most
// punctuation and the box-drawing range are refused.
namespace typed_key_detail {

struct KeyRange {
  std::uint8_t first;
  std::uint8_t last;
};

// The accepted ranges; every byte outside them is refused.
inline constexpr std::array<KeyRange, 8> kAcceptedKeys{{
    {0x20, 0x20},  // space
    {0x27, 0x3A},  // apostrophe, parentheses, asterisk, plus, comma, minus, full stop, slash,
                   // digits, colon
    {0x3D, 0x3D},  // equals sign
    {0x3F, 0x3F},  // question mark
    {0x41, 0x5A},  // A to Z
    {0x61, 0x7A},  // a to z
    {0x80, 0xAF},  // Cyrillic А to Я, а to п
    {0xE0, 0xF1},  // Cyrillic р to я, Ё, ё
}};

constexpr std::array<bool, 256> BuildAccepted() {
  std::array<bool, 256> accepted{};
  for (const KeyRange& range : kAcceptedKeys) {
    for (int b = range.first; b <= range.last; ++b) accepted[static_cast<std::size_t>(b)] = true;
  }
  return accepted;
}

inline constexpr std::array<bool, 256> kAccepted = BuildAccepted();

}  // namespace typed_key_detail

constexpr bool IsAcceptedKey(std::uint8_t typed) {
  return typed_key_detail::kAccepted[typed];
}

}  // namespace stentor
