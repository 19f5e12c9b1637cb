#pragma once

#include <string>
#include <string_view>

namespace stentor::e2e {

// An expected text in which {stamp} stands for a line stamp as the receive window and the
// log write it: two digits, ':', two digits, '>'. Matched against screen cells (code points)
// or log bytes (each byte widened), character by character.
class TextPattern {
 public:
  explicit TextPattern(std::u32string_view text);

  // The number of characters a match takes ({stamp} takes 6).
  std::size_t Size() const { return pattern_.size(); }
  bool Matches(std::u32string_view subject) const;

  static constexpr std::string_view kStamp = "{stamp}";

 private:
  std::u32string pattern_;  // with kAnyDigit for a stamp's digits
};

// Bytes as code points, one each (for log bytes in code page 866).
std::u32string Widen(std::string_view bytes);

}  // namespace stentor::e2e
