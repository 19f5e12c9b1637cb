#pragma once

#include "console/console.h"
#include "platform/counted_string.h"
#include "shell/program_state.h"

namespace stentor {

// The text with "@DXCALL", "@MYCALL", "@MYNAME" and "@MYQTH" replaced, in that order, by
// the current values; each search starts again at the first character, and the text is cut
// at 255 characters after every replacement. A value that holds its own placeholder is
// inserted as it is: the text it brought in is not searched again for that placeholder.
CountedString ExpandPlaceholders(const ProgramState& state, const CountedString& text);

// Appends the macro text and a CR to TxBuffer, expands the placeholders over the whole
// buffer and shows the pending text afresh in the active window (the transmit window).
void SendMacro(ProgramState& state, Console& console, const CountedString& macro);

}  // namespace stentor
