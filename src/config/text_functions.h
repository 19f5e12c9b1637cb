#pragma once

#include "platform/counted_string.h"

namespace stentor {

// Text functions of the configuration reader. Each returns a new value.

// Bytes 'a' to 'z' become 'A' to 'Z'; every other byte, letters of other alphabets included,
// is copied unchanged.
CountedString UpperAscii(const CountedString& text);

// The text without the spaces (byte 32 only) at its start; tabs and other bytes stay.
CountedString TrimLeftSpaces(const CountedString& text);
// The text without the spaces at its end.
CountedString TrimRightSpaces(const CountedString& text);
// Both: TrimLeftSpaces of TrimRightSpaces.
CountedString TrimSpaces(const CountedString& text);

}  // namespace stentor
