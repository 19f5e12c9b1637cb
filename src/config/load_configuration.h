#pragma once

#include <string_view>

#include "config/configuration_file.h"
#include "config/station.h"
#include "console/console.h"
#include "platform/dos.h"

namespace stentor {

// The configuration file's name, looked up in the current directory as DOS would (the exact
// name first, else one that differs only in the case of a to z).
inline constexpr std::string_view kConfigurationFileName = "stentor.INI";

// Start-up's configuration step: reads "stentor.INI" into the macro texts, the station data,
// PortNumber, the [log] settings and [rtty] unshift. Without the file it writes "Unable to Open
// the INI File" and a line end to the console and ends the program with exit code 0; it returns
// only when the file was read.
Station LoadConfiguration(Console& console, Dos& dos);
// The same from a file read before: its read error, if it ended in one, ends the program here.
Station LoadConfiguration(Console& console, Dos& dos, const ConfigurationFile& file);

}  // namespace stentor
