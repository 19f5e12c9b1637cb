#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "modem/modem_settings.h"
#include "modem/modem_wiring.h"
#include "platform/lines/line.h"

namespace stentor {

// The modem line for such a wiring, with the [modem] settings; nullptr for any other wiring.
// A wiring that names no file, or settings with a problem, still give a line: one that is
// not usable, whose status note and problem say why (also put in *error).
std::unique_ptr<Line> MakeModemLine(std::string_view wiring, const ModemSettings& settings,
                                    std::string* error);

}  // namespace stentor
