#pragma once

#include <vector>

#include "platform/keyboard.h"
#include "platform/terminal/cp866.h"
#include "platform/terminal/key_report.h"

namespace stentor {

// A typed character that code page 866 lacks: DEL, which the transmit path refuses, with no
// scan code (the BIOS gives DEL only for Ctrl-Backspace, with that key's scan code 0x0E).
inline constexpr BiosKey kUnmappableKey{0x7F, 0x00};

// Ctrl-C (and Ctrl-Pause): this terminal's Ctrl-Break.
bool IsBreak(const KeyReport& key);

// Appends the BIOS keys (character and scan code, as INT 16h gives them on a US keyboard; the
// Cyrillic letters on the keys of the Russian layout) that a key report types: none for a
// release, a lone modifier or a key the PC lacks; several for kitty text of more than one
// character.
void AppendBiosKeys(const KeyReport& key, const Cp866& cp866, std::vector<BiosKey>& out);

}  // namespace stentor
