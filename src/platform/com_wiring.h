#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/lines/line.h"

namespace stentor {

// What each COM port's wires are connected to, as the user's configuration names it: a
// device path ("/dev/ttyUSB0"), "loopback" (the plug that sends back what goes out), the
// sound-card modem ("audio", "audio:NAME", "wav:IN.wav[,OUT.wav]"), a serial port on another
// machine ("rfc2217://HOST:PORT"), or empty for the PC's usual wiring (COM1 to COM4 on
// /dev/ttyS0 to /dev/ttyS3).
struct ComWiring {
  std::array<std::string, 4> lines;
};

// Makes the line for a wiring the platform does not build itself (the sound-card modem's,
// which lives in a library of its own); nullptr for a wiring it does not know, which is then
// taken for a device path.
using LineMaker = std::function<std::unique_ptr<Line>(std::string_view wiring)>;

}  // namespace stentor
