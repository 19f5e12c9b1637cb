#pragma once

#include <cstdint>
#include <optional>

namespace stentor {

// The shift state of the Linux console's keyboard (TIOCLINUX, subcode 6) as the Shift, Ctrl
// and Alt bits of the BIOS shift byte; none when fd is not a Linux virtual console.
std::optional<std::uint8_t> ConsoleShiftBits(int fd);

}  // namespace stentor
