#include "text_pattern.h"

#include <iterator>

namespace stentor::e2e {
namespace {

constexpr char32_t kAnyDigit = 0x110000;  // past the last code point
constexpr char32_t kStampPattern[] = {kAnyDigit, kAnyDigit, U':', kAnyDigit, kAnyDigit, U'>'};

bool CharacterMatches(char32_t expected, char32_t seen) {
  if (expected == kAnyDigit) return seen >= U'0' && seen <= U'9';
  return expected == seen;
}

}  // namespace

TextPattern::TextPattern(std::u32string_view text) {
  const std::u32string stamp(kStamp.begin(), kStamp.end());
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at, stamp.size()) == stamp) {
      pattern_.append(std::begin(kStampPattern), std::end(kStampPattern));
      at += stamp.size();
    } else {
      pattern_.push_back(text[at++]);
    }
  }
}

bool TextPattern::Matches(std::u32string_view subject) const {
  if (subject.size() != pattern_.size()) return false;
  for (std::size_t i = 0; i < subject.size(); ++i) {
    if (!CharacterMatches(pattern_[i], subject[i])) return false;
  }
  return true;
}

std::u32string Widen(std::string_view bytes) {
  std::u32string wide;
  for (const char byte : bytes) wide.push_back(static_cast<unsigned char>(byte));
  return wide;
}

}  // namespace stentor::e2e
