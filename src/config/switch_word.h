#pragma once

#include <string_view>

namespace stentor {

// A switch as the configuration writes it: on, yes, true or 1; off, no, false or 0 (any case,
// blanks around it ignored). False, leaving *value as it was, for any other word.
bool ParseSwitchWord(std::string_view text, bool* value);

}  // namespace stentor
