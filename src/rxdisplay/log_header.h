#pragma once

#include <string>

#include "platform/clock.h"

namespace stentor {

// The line each switch-on of the log starts with, without its line end: 23 hyphens,
// " logon on ", then day:month:year in plain decimal (no leading zeros), then 38 hyphens.
std::string LogHeader(const DosDate& date);

}  // namespace stentor
