#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace stentor {

// The [log] section.
struct ContactLogSettings {
  bool utc = false;                      // utc=on: the clock, stamps and dates in UTC
  std::string adifFile = "stentor.adi";  // adif=: the log of contacts
  int firstNumber = 1;                   // nr=: the serial number of the first contact
  bool operator==(const ContactLogSettings&) const = default;
};

// Reads the keys through lookup (a key's value as written, "" when missing): "utc" (on, off,
// yes, no, true, false, 1, 0 in any case), "adif" (a file name, relative to the current
// directory), "nr" (a whole number from 0). Values are trimmed of blanks; a missing, empty or
// unusable value keeps its default.
ContactLogSettings ParseContactLogSettings(
    const std::function<std::string(std::string_view key)>& lookup);

}  // namespace stentor
