#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace stentor {

// Devices that must not be taken for a serial port's line.

// The terminal the program runs on, by any name: /dev/tty, the controlling terminal, and the
// terminal of its standard input, output or error. Taking it as a port would eat the keys and
// leave it exclusive after the program.
bool IsOwnTerminal(dev_t device);

// The kernel's active consoles, as /sys/class/tty/console/active lists them ("tty0 ttyS0");
// empty when that cannot be read.
std::string ActiveConsoles();
// Whether the device at path is one of the active consoles listed (or /dev/console itself).
bool IsActiveConsole(std::string_view path, dev_t device, std::string_view activeConsoles);

}  // namespace stentor
