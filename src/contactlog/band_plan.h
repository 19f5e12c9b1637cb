#pragma once

#include <string_view>

namespace stentor {

// The ADIF band ("20m", "70cm") that a frequency in MHz lies in; empty outside every band.
std::string_view BandOf(double mhz);

}  // namespace stentor
