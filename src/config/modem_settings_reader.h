#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "config/ini_file.h"
#include "modem/modem_settings.h"

namespace stentor {

// Reads the keys through lookup (a key's value as written, "" when missing): "mark",
// "shift", "reverse", "txlevel", "ptt". A missing or empty key keeps its default.
ModemSettings ParseModemSettings(const std::function<std::string(std::string_view key)>& lookup);

// A ptt= value: "none", "rts:DEVICE", "dtr:DEVICE", "hamlib:MODEL:PORT[:BAUD]",
// "rigctld[:HOST[:PORT]]". False with a reason when it is none of those.
bool ParsePttWiring(std::string_view value, PttWiring* wiring, std::string* why);

// The [modem] section of the configuration.
ModemSettings ReadModemSettings(const IniFile& ini);

}  // namespace stentor
