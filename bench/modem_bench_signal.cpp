#include "modem_bench_signal.h"

#include <cmath>
#include <numbers>
#include <random>

#include "modem/afsk_modulator.h"

namespace stentor::bench {

std::vector<float> Modulate(const std::vector<std::uint8_t>& codes, double sampleRate,
                            AfskTones tones, double level, double leadSeconds, double baud) {
  AfskModulator modulator(sampleRate, tones, level);
  modulator.SetFrame(CharacterFrame{.baud = baud});
  std::vector<float> out(static_cast<std::size_t>(leadSeconds * sampleRate));
  modulator.Generate(out, true);
  for (const std::uint8_t code : codes) modulator.Queue(code);
  std::vector<float> block(256);
  while (modulator.Backlog() > 0) {
    modulator.Generate(block, false);
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

double Power(std::span<const float> samples) {
  double total = 0.0;
  for (const float s : samples) total += static_cast<double>(s) * s;
  return samples.empty() ? 0.0 : total / static_cast<double>(samples.size());
}

std::vector<float> Pad(std::span<const float> signal, std::size_t before, std::size_t after) {
  std::vector<float> out(before, 0.0F);
  out.insert(out.end(), signal.begin(), signal.end());
  out.resize(out.size() + after, 0.0F);
  return out;
}

void AddNoise(std::vector<float>& samples, double signalPower, double snrDb, double sampleRate,
              std::uint64_t seed) {
  // Power in 3000 Hz of white noise of variance v is v * 3000 / (rate / 2).
  const double bandPower = signalPower / std::pow(10.0, snrDb / 10.0);
  const double variance = bandPower * (sampleRate / 2.0) / 3000.0;
  std::mt19937_64 generator(seed);
  std::normal_distribution<double> noise(0.0, std::sqrt(variance));
  for (float& s : samples) s = static_cast<float>(s + noise(generator));
}

}  // namespace stentor::bench
