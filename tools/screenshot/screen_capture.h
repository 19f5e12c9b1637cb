#pragma once

#include "pty_session.h"
#include "screen_image.h"

namespace stentor::screenshot {

// The program's screen as the end-to-end harness's terminal shows it, in the PC's terms: each
// cell's character and text attribute (the terminal's colours turned back into the PC's
// numbering; the terminal's default colours read as light grey on black, reverse video as
// the colours swapped), and the cursor when it is shown.
ScreenImage Capture(const e2e::PtySession& session);

// The attribute of one cell of the terminal.
std::uint8_t AttributeOf(const e2e::Cell& cell);

}  // namespace stentor::screenshot
