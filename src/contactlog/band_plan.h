#pragma once

#include <string_view>

namespace stentor {

// The ADIF band ("20m", "70cm") that a frequency in MHz lies in; empty outside every band.
std::string_view BandOf(double mhz);

// Bands by number, 1 for the lowest, 0 for none: the number of a band's name (in any case),
// and the name of a number.
int BandNumber(std::string_view name);
std::string_view BandName(int number);

}  // namespace stentor
