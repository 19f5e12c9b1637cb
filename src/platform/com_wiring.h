#pragma once

#include <array>
#include <string>

#include "platform/lines/audio/modem_settings.h"

namespace stentor {

// What each COM port's wires are connected to, as the user's configuration names it: a
// device path ("/dev/ttyUSB0"), "loopback" (the plug that sends back what goes out), the
// sound-card modem ("audio", "audio:NAME", "wav:IN.wav[,OUT.wav]"), or empty for the PC's
// usual wiring (COM1 to COM4 on /dev/ttyS0 to /dev/ttyS3). Modem holds the [modem] settings
// that a sound-card modem line runs with.
struct ComWiring {
  std::array<std::string, 4> Lines;
  ModemSettings Modem;
};

}  // namespace stentor
