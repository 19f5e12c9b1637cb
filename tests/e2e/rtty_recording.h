#pragma once

// A recording of bytes sent by our own modulator as an RTTY signal (5N1.5, shift 170 Hz),
// with mark tone before and after, for the tests that play a WAV file to the program.

#include <cstdint>
#include <filesystem>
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
  double markSeconds = 1.0;  // of mark tone before and after the bytes
};

// Writes the recording; returns what went wrong, empty when it was written.
inline std::string WriteRttyRecording(const std::filesystem::path& path, std::string_view bytes,
                                      const RecordingShape& shape = {}) {
  AfskModulator modulator(kRecordingRate, AfskTones{shape.mark, shape.mark + 170.0}, 0.5);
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
  WavWriter writer;
  std::string problem;
  if (!writer.Open(path.string(), kRecordingRate, &problem)) return problem;
  if (!writer.Write(samples, &problem)) return problem;
  writer.Close();
  return {};
}

}  // namespace stentor::e2e
