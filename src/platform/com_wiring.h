#pragma once

#include <array>
#include <string>

namespace stentor {

// What each COM port's wires are connected to, as the user's configuration names it: a
// device path ("/dev/ttyUSB0"), "loopback" (the plug that sends back what goes out), or
// empty for the PC's usual wiring (COM1 to COM4 on /dev/ttyS0 to /dev/ttyS3).
struct ComWiring {
  std::array<std::string, 4> Lines;
};

}  // namespace stentor
