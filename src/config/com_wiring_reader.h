#pragma once

#include "config/ini_file.h"
#include "platform/com_wiring.h"

namespace stentor {

// What the configuration connects COM1 to COM4 to: section "comport", keys "com1" to "com4",
// each value trimmed of spaces. "loopback" in any case gives "loopback"; a network port
// "rfc2217://HOST:PORT" (or "telnet://HOST:PORT"), its scheme in any case, gives
// "rfc2217://HOST:PORT"; any other value is
// kept as written (a device path, or a name the platform reports as unknown); a missing or
// empty key gives the empty string, the PC's usual wiring.
ComWiring ReadComWiring(const IniFile& ini);

}  // namespace stentor
