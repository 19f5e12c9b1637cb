#pragma once

// A recording of bytes sent by our own modulator as an RTTY signal (5N1.5, shift 170 Hz),
// with mark tone before and after, for the tests that play a WAV file to the program; if
// asked, beside a steady carrier that was there before the signal (a station tuning up).

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "audio/wav_file.h"
#include "modem/afsk_modulator.h"

namespace stentor::e2e {

inline constexpr int kRecordingRate = 8000;

struct RecordingShape {
  double baud = 45.0;
  double mark = 2125.0;
  double markSeconds = 1.0;     // of mark tone before and after the bytes
  double level = 0.5;           // peak of the signal
  double carrier = 0.0;         // Hz of a steady carrier; 0 for none
  double carrierDb = 10.0;      // its power over the signal's
  double carrierSeconds = 0.0;  // of the carrier alone before the signal
  double carrierPhase = 0.0;    // radians, at the first sample
};

inline void AddSteadyCarrier(std::vector<float>& samples, const RecordingShape& shape) {
  samples.insert(samples.begin(), static_cast<std::size_t>(shape.carrierSeconds * kRecordingRate),
                 0.0F);
  const double amplitude = shape.level * std::pow(10.0, shape.carrierDb / 20.0);
  for (std::size_t n = 0; n < samples.size(); ++n) {
    samples[n] +=
        static_cast<float>(amplitude * std::cos(2.0 * std::numbers::pi * shape.carrier *
                                                    static_cast<double>(n) / kRecordingRate +
                                                shape.carrierPhase));
  }
}

// Writes the recording; returns what went wrong, empty when it was written.
inline std::string WriteRttyRecording(const std::filesystem::path& path, std::string_view bytes,
                                      const RecordingShape& shape = {}) {
  AfskModulator modulator(kRecordingRate, AfskTones{shape.mark, shape.mark + 170.0}, shape.level);
  modulator.SetFrame(CharacterFrame{shape.baud, 5, FrameParity::None, 3});
  std::vector<float> samples(static_cast<std::size_t>(shape.markSeconds * kRecordingRate));
  modulator.Generate(samples, true);
  for (const char byte : bytes) modulator.Queue(static_cast<std::uint8_t>(byte));
  std::vector<float> block(kRecordingRate / 10);
  while (modulator.Backlog() > 0) {
    modulator.Generate(block, true);
    samples.insert(samples.end(), block.begin(), block.end());
  }
  block.resize(static_cast<std::size_t>(shape.markSeconds * kRecordingRate));
  modulator.Generate(block, true);
  samples.insert(samples.end(), block.begin(), block.end());
  if (shape.carrier > 0.0) AddSteadyCarrier(samples, shape);
  WavWriter writer;
  std::string problem;
  if (!writer.Open(path.string(), kRecordingRate, &problem)) return problem;
  if (!writer.Write(samples, &problem)) return problem;
  writer.Close();
  return {};
}

}  // namespace stentor::e2e
