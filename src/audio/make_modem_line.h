#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "modem/modem_settings.h"
#include "platform/lines/line.h"

namespace stentor {

// Whether a COM port's wiring names the sound-card modem: "audio" (the default sound device),
// "audio:NAME" (the device whose name contains NAME), "wav:IN.wav" (receive a recording),
// "wav:IN.wav,OUT.wav" (and record what is sent), "wav:,OUT.wav" (record only). The prefix
// may be written in any case.
bool IsModemWiring(std::string_view wiring);

// The modem line for such a wiring, with the [modem] settings; nullptr for any other wiring.
// A wiring that names no file, or settings with a problem, still give a line: one that is
// not usable, whose status note and problem say why (also put in *error).
std::unique_ptr<Line> MakeModemLine(std::string_view wiring, const ModemSettings& settings,
                                    std::string* error);

}  // namespace stentor
