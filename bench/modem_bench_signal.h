#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "modem/afsk_tones.h"
#include "modem/character_frame.h"

namespace stentor::bench {

// 5-bit codes as our modulator sends them at the rate, after `leadSeconds` of mark.
std::vector<float> Modulate(const std::vector<std::uint8_t>& codes, double sampleRate,
                            AfskTones tones, double level, double leadSeconds, double baud);
// Mean power of the samples.
double Power(std::span<const float> samples);
// Silence before and after.
std::vector<float> Pad(std::span<const float> signal, std::size_t before, std::size_t after);
// White Gaussian noise at `snrDb` below a signal of `signalPower`, its power measured in a
// 3000 Hz band.
void AddNoise(std::vector<float>& samples, double signalPower, double snrDb, double sampleRate,
              std::uint64_t seed);
}  // namespace stentor::bench
