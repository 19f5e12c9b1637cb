#pragma once

// Synthetic signals for the modem tests: our modulator's output with a lead and a tail of
// mark, silence around it, white Gaussian noise from a fixed seed.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <span>
#include <vector>

#include "modem/afsk_demodulator.h"
#include "modem/afsk_modulator.h"
#include "modem/lowpass_design.h"

namespace stentor::testing {

struct SignalShape {
  double sampleRate = 8000.0;
  AfskTones tones;
  CharacterFrame frame;
  double level = 0.3;
  double silence = 0.5;  // seconds before and after
  double lead = 0.3;     // seconds of mark before and after the characters
};

inline std::vector<float> MakeSignal(const SignalShape& shape,
                                     const std::vector<std::uint8_t>& bytes) {
  AfskModulator modulator(shape.sampleRate, shape.tones, shape.level);
  modulator.SetFrame(shape.frame);
  const auto silence = static_cast<std::size_t>(shape.silence * shape.sampleRate);
  const auto lead = static_cast<std::size_t>(shape.lead * shape.sampleRate);
  std::vector<float> out(silence + lead);
  modulator.Generate(std::span(out).subspan(silence), true);
  for (const std::uint8_t byte : bytes) modulator.Queue(byte);
  std::vector<float> block(64);
  while (modulator.Backlog() > 0) {
    modulator.Generate(block, true);
    out.insert(out.end(), block.begin(), block.end());
  }
  std::vector<float> tail(lead);
  modulator.Generate(tail, true);
  out.insert(out.end(), tail.begin(), tail.end());
  out.resize(out.size() + silence);
  return out;
}

// Noise `snrDb` below a tone of the shape's level, its power counted in 3000 Hz.
inline void AddNoise(std::vector<float>& samples, const SignalShape& shape, double snrDb,
                     std::uint64_t seed) {
  const double signalPower = shape.level * shape.level / 2.0;
  const double variance =
      signalPower / std::pow(10.0, snrDb / 10.0) * (shape.sampleRate / 2.0) / 3000.0;
  std::mt19937_64 generator(seed);
  std::normal_distribution<double> noise(0.0, std::sqrt(variance));
  for (float& s : samples) s = static_cast<float>(s + noise(generator));
}

// A steady carrier `aboveDb` over a tone of the shape's level, from `from` seconds on.
inline void AddCarrier(std::vector<float>& samples, const SignalShape& shape, double frequency,
                       double aboveDb, double from = 0.0) {
  const double amplitude = shape.level * std::pow(10.0, aboveDb / 20.0);
  for (auto n = static_cast<std::size_t>(from * shape.sampleRate); n < samples.size(); ++n) {
    samples[n] +=
        static_cast<float>(amplitude * std::cos(2.0 * std::numbers::pi * frequency *
                                                static_cast<double>(n) / shape.sampleRate));
  }
}

// Energy of the samples [from, from + count) at one frequency (a single DFT bin).
inline double ToneEnergy(std::span<const float> samples, std::size_t from, std::size_t count,
                         double frequency, double sampleRate) {
  std::complex<double> sum;
  for (std::size_t i = from; i < from + count && i < samples.size(); ++i) {
    sum +=
        static_cast<double>(samples[i]) *
        std::polar(1.0, -2.0 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate);
  }
  return std::norm(sum);
}

// The samples through a band-pass filter `width` Hz wide around `centre`, as a receiver's
// narrow filter passes them.
inline std::vector<float> BandPassed(const std::vector<float>& samples, double sampleRate,
                                     double centre, double width) {
  const std::vector<float> lowpass = DesignLowpass(sampleRate, width / 2.0, width / 2.0 + 60.0);
  std::vector<float> bandpass(lowpass.size());
  const auto middle = static_cast<double>(lowpass.size() / 2);
  for (std::size_t k = 0; k < lowpass.size(); ++k) {
    bandpass[k] = static_cast<float>(
        2.0 * lowpass[k] *
        std::cos(2.0 * std::numbers::pi * centre * (static_cast<double>(k) - middle) / sampleRate));
  }
  std::vector<float> out(samples.size());
  for (std::size_t n = bandpass.size(); n < samples.size(); ++n) {
    double sum = 0.0;
    for (std::size_t k = 0; k < bandpass.size(); ++k) sum += bandpass[k] * samples[n - k];
    out[n] = static_cast<float>(sum);
  }
  return out;
}

// Everything above `split` Hz scaled by gain(t) (t in seconds): one tone fading.
template <typename Gain>
void FadeUpperTone(std::vector<float>& samples, double sampleRate, double split, Gain gain) {
  const std::vector<float> lowpass = DesignLowpass(sampleRate, split - 60.0, split + 60.0);
  const std::size_t half = lowpass.size() / 2;
  std::vector<float> out(samples.size());
  for (std::size_t n = 0; n < samples.size(); ++n) {
    double low = 0.0;
    for (std::size_t k = 0; k < lowpass.size(); ++k) {
      const std::size_t i = n + half - k;
      if (i < samples.size()) low += lowpass[k] * samples[i];
    }
    const double t = static_cast<double>(n) / sampleRate;
    out[n] = static_cast<float>(low + gain(t) * (samples[n] - low));
  }
  samples.swap(out);
}

// "CQ CQ DE QZ1ABC QZ1ABC UR 599 NR 014 K", from LTRS.
inline const std::vector<std::uint8_t> kContactCodes{
    31, 14, 23, 4, 14, 23, 4, 9,  1,  4,  23, 17, 27, 23, 31, 3,  25, 14, 4,  23, 17, 27, 23, 31,
    3,  25, 14, 4, 7,  10, 4, 27, 16, 24, 24, 4,  12, 10, 4,  27, 22, 23, 10, 4,  15, 8,  2};

// What the demodulator gives for the samples fed to it `block` at a time, as audio comes.
inline std::vector<std::uint8_t> DecodedInBlocks(AfskDemodulator& demodulator,
                                                 std::span<const float> samples,
                                                 std::size_t block) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < samples.size(); i += block) {
    demodulator.Feed(samples.subspan(i, std::min(block, samples.size() - i)));
    const std::vector<std::uint8_t> some = demodulator.TakeBytes();
    bytes.insert(bytes.end(), some.begin(), some.end());
  }
  return bytes;
}

// Edit distance between what was decoded and what was sent, in characters.
inline std::size_t EditDistance(const std::vector<std::uint8_t>& a,
                                const std::vector<std::uint8_t>& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace stentor::testing
