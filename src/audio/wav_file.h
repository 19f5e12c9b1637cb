#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace stentor {

// A sound file read as mono samples from -1 to 1 (libsndfile: WAV and the other formats it
// knows; the channels of a multi-channel file are averaged).
class WavReader {
 public:
  // An unopened reader; Open says why it failed.
  WavReader();
  ~WavReader();
  WavReader(const WavReader&) = delete;
  WavReader& operator=(const WavReader&) = delete;

  // False with a reason when the file is missing, unreadable, not audio, or not at a rate
  // from 8000 to 192000 Hz.
  bool Open(const std::string& path, std::string* problem);
  void Close();
  bool IsOpen() const;
  double SampleRate() const { return sampleRate_; }
  // How many samples (of each channel) the file holds.
  std::int64_t Frames() const { return frames_; }
  // Reads up to out.size() samples; the number read, 0 at the end.
  std::size_t Read(std::span<float> out);

 private:
  struct File;
  std::unique_ptr<File> file_;
  double sampleRate_ = 0.0;
  int channels_ = 1;
  std::int64_t frames_ = 0;
};

// A mono 16-bit WAV file being written; its header counts what is written after every write,
// so the file is whole whenever it is read, even if the program is killed.
class WavWriter {
 public:
  WavWriter();
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates (or empties) the file.
  bool Open(const std::string& path, int sampleRate, std::string* problem);
  void Close();
  bool IsOpen() const;
  bool Write(std::span<const float> samples, std::string* problem);

 private:
  struct File;
  std::unique_ptr<File> file_;
  std::string path_;
};

// The common rates a modem line takes from a sound device.
constexpr bool SupportedSampleRate(double rate) {
  return rate >= 8000.0 && rate <= 48000.0;
}

// The rates a recording may have: also those of studio sound cards and receivers' recordings
// (88200, 96000, 192000 Hz), which a file holds as often as the common ones.
constexpr bool SupportedFileRate(double rate) {
  return rate >= 8000.0 && rate <= 192000.0;
}

}  // namespace stentor
