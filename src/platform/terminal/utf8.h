#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace stentor {

// The result of reading one UTF-8 character from the front of some bytes.
struct Utf8Read {
  enum class Status { Complete, Incomplete, Invalid };
  Status status = Status::Invalid;
  char32_t codepoint = 0;
  std::size_t length = 0;  // bytes taken when Complete
};

// Reads the character at the front of bytes. Overlong forms, surrogates and values past
// U+10FFFF are Invalid; a valid start that runs out of bytes is Incomplete.
Utf8Read ReadUtf8(std::span<const std::uint8_t> bytes);

// Appends codepoint as UTF-8 (a value UTF-8 cannot carry becomes U+FFFD).
void AppendUtf8(std::string& out, char32_t codepoint);

}  // namespace stentor
