#pragma once

#include <vector>

namespace stentor {

// A linear-phase low-pass filter, Kaiser-windowed, with unity gain at 0 Hz: flat to passEdge,
// at least 60 dB down from stopEdge (both in Hz at sampleRate).
std::vector<float> DesignLowpass(double sampleRate, double passEdge, double stopEdge);

}  // namespace stentor
