#pragma once

#include <optional>
#include <string_view>

namespace stentor {

// The number a configuration value writes, or nothing when the text is not one. Accepted:
// leading spaces, an optional sign, then digits with an optional decimal point and more
// digits, or a decimal point and any digits ("." alone is 0), then an optional exponent, E or
// e with an optionally signed whole number. The whole text must be used up: anything left
// over, a trailing space too, and an empty or all-space text are not numbers. A number too
// large for a double gives infinity with its sign, one too small gives zero.
std::optional<double> ParseReal(std::string_view text);

}  // namespace stentor
