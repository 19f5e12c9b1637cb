#include "contactlog/adi_text.h"

#include <array>
#include <cctype>
#include <cstdint>

namespace stentor {
namespace {

// А to Я in alphabetical order, as capitals.
constexpr std::array<std::string_view, 32> kLatin{
    "A", "B", "V", "G", "D", "E",  "ZH", "Z",  "I",  "I",    "K",  "L", "M", "N", "O",  "P",
    "R", "S", "T", "U", "F", "KH", "TS", "CH", "SH", "SHCH", "IE", "Y", "",  "E", "IU", "IA"};

constexpr std::uint8_t kCapitalA = 0x80;   // А to Я: 0x80 to 0x9F
constexpr std::uint8_t kSmallA = 0xA0;     // а to п: 0xA0 to 0xAF
constexpr std::uint8_t kSmallEr = 0xE0;    // р to я: 0xE0 to 0xEF
constexpr std::uint8_t kCapitalYo = 0xF0;  // Ё
constexpr std::uint8_t kSmallYo = 0xF1;    // ё
constexpr int kYeIndex = 5;                // Е, which Ё is written as

// The letter's place in the alphabet and whether it is small; -1 for a byte that is none.
int LetterIndex(std::uint8_t byte, bool* small) {
  *small = false;
  if (byte >= kCapitalA && byte < kCapitalA + 32) return byte - kCapitalA;
  *small = true;
  if (byte >= kSmallA && byte < kSmallA + 16) return byte - kSmallA;
  if (byte >= kSmallEr && byte < kSmallEr + 16) return 16 + byte - kSmallEr;
  if (byte == kSmallYo) return kYeIndex;
  *small = false;
  if (byte == kCapitalYo) return kYeIndex;
  return -1;
}

bool NextIsSmall(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size()) return false;
  const auto next = static_cast<std::uint8_t>(text[at + 1]);
  bool small = false;
  if (LetterIndex(next, &small) >= 0) return small;
  return std::islower(next) != 0;
}

}  // namespace

std::string AdiText(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size());
  for (std::size_t i = 0; i < cp866.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(cp866[i]);
    bool small = false;
    const int letter = LetterIndex(byte, &small);
    if (letter < 0) {
      out += byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '?';
      continue;
    }
    const std::string_view latin = kLatin[static_cast<std::size_t>(letter)];
    const bool capitalOnly = !small && NextIsSmall(cp866, i);
    for (std::size_t k = 0; k < latin.size(); ++k) {
      const bool lower = small || (capitalOnly && k > 0);
      out +=
          lower ? static_cast<char>(std::tolower(static_cast<unsigned char>(latin[k]))) : latin[k];
    }
  }
  return out;
}

}  // namespace stentor
