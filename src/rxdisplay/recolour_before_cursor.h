#pragma once

#include <cstdint>

#include "console/console.h"

namespace stentor {

// Sets the attribute of the count cells just before the console's cursor, in screen order
// over 80-cell rows whatever the window: the cells before column 1 are the last cells of the
// row above. Characters are left alone, nothing is redrawn. Cells that would fall outside
// the screen are skipped.
void RecolourBeforeCursor(Console& console, int count, std::uint8_t attr);

}  // namespace stentor
