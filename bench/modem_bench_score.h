#pragma once

#include <string_view>

namespace stentor::bench {

// Insertions, deletions and substitutions that turn `got` into `want`.
std::size_t EditDistance(std::string_view want, std::string_view got);
// The character error rate of ideal non-coherent FSK at this SNR (in 3000 Hz): a character is
// wrong when any of its `bits` start and data bits is, each wrong with 0.5 exp(-Eb/2N0).
double BoundCer(double snrDb, double baud, int bits);

}  // namespace stentor::bench
