#pragma once

#include <string_view>

namespace stentor {

// Whether a COM port's wiring names the sound-card modem: "audio" (the default sound device),
// "audio:NAME" (the device whose name contains NAME), "wav:IN.wav" (receive a recording),
// "wav:IN.wav,OUT.wav" (and record what is sent), "wav:,OUT.wav" (record only). The prefix
// may be written in any case.
bool IsModemWiring(std::string_view wiring);
// The first of them: a sound device.
bool IsSoundDeviceWiring(std::string_view wiring);

}  // namespace stentor
