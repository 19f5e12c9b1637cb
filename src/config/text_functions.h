#pragma once

#include <string_view>

#include "platform/counted_string.h"

namespace stentor {

// Text functions of the configuration reader. Each returns a new value.

// 'a' to 'z' become 'A' to 'Z'; every other byte, letters of other alphabets included, is
// unchanged.
constexpr char UpperAsciiChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}
CountedString UpperAscii(const CountedString& text);

// The text without the spaces (byte 32 only) at its start; tabs and other bytes stay.
CountedString TrimLeftSpaces(const CountedString& text);
// The text without the spaces at its end.
CountedString TrimRightSpaces(const CountedString& text);
// Both: TrimLeftSpaces of TrimRightSpaces.
CountedString TrimSpaces(const CountedString& text);
// The same over a view, giving the part of it that TrimSpaces would return.
std::string_view TrimSpacesView(std::string_view text);

}  // namespace stentor
