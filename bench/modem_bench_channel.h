#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace stentor::bench {

// What the HF path does to a signal between two stations, on real audio at sampleRate.
//
// The band around the RTTY tones (1400 to 3000 Hz) is made analytic with a complex band-pass
// filter; shifting and fading work on it, and the real part is the audio again.
std::vector<float> Shifted(const std::vector<float>& audio, double sampleRate,
                           const std::function<double(double t)>& offsetHz);

// Watterson's ionospheric model (as in ITU-R F.1487, CCIR 520): two paths of equal mean power,
// the second `delaySeconds` later, each with Rayleigh fading whose Doppler spectrum is a
// Gaussian of `spreadHz` (twice its standard deviation), from a fixed seed.
std::vector<float> Watterson(const std::vector<float>& audio, double sampleRate, double spreadHz,
                             double delaySeconds, std::uint64_t seed);

// A steady tone of the power given, added.
void AddCarrier(std::vector<float>& audio, double sampleRate, double frequency, double power);

// Impulse noise: bursts of `burstSeconds` of Gaussian noise `aboveDb` over the power given, at
// `perSecond` on average (Poisson), from a fixed seed.
void AddImpulses(std::vector<float>& audio, double sampleRate, double power, double aboveDb,
                 double perSecond, double burstSeconds, std::uint64_t seed);

}  // namespace stentor::bench
