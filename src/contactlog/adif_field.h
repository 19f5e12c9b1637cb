#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace stentor {

// Appends one ADIF data specifier and its value: "<NAME:LENGTH>VALUE" and a blank. The length
// is the value's size in bytes; the value must already be in the file's character set.
void AppendAdifField(std::string& out, std::string_view name, std::string_view value);

// ADIF's Date (YYYYMMDD) and Time (HHMMSS).
std::string AdifDate(const DosDate& date);
std::string AdifTime(const TimeOfDay& time);

}  // namespace stentor
