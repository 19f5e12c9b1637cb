#pragma once

#include "console/console.h"
#include "platform/counted_string.h"

namespace stentor {

// Colours a finished received word in place when it is one of the common words of a contact.
// The cursor stands right after the word's last character. Four rules are tried in turn,
// each every time: a three-character word starting with Q (white), the green list, the red
// list and the cyan list; DX is in the green and the red list and so ends up red. Words are
// compared whole and byte for byte.
void HighlightWord(const CountedString& rxWord, Console& console);

}  // namespace stentor
