#include "audio/wav_endpoint.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace stentor {
namespace {

constexpr double kFlushSeconds = 1.0;

std::int64_t SamplesIn(Micros elapsed, double rate) {
  return static_cast<std::int64_t>(
      std::floor(static_cast<double>(elapsed) * rate / static_cast<double>(kMicrosPerSecond)));
}

}  // namespace

WavEndpoint::WavEndpoint(std::string input, std::string output)
    : input_(std::move(input)), output_(std::move(output)) {}

bool WavEndpoint::Usable(std::string* problem) {
  if (!input_.empty()) {
    WavReader probe;
    if (!probe.Open(input_, problem)) return false;
  }
  if (!output_.empty()) {
    const std::filesystem::path folder = std::filesystem::absolute(output_).parent_path();
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
      *problem = output_ + ": no such folder";
      return false;
    }
    // A recording goes only into a regular file: a FIFO would hold the program up.
    const auto status = std::filesystem::status(output_, error);
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
      *problem = output_ + ": not a regular file";
      return false;
    }
  }
  return true;
}

bool WavEndpoint::Open(std::string* problem) {
  Close();
  if (!Usable(problem)) return false;
  sampleRate_ = kDefaultRate;
  if (!input_.empty()) {
    if (!reader_.Open(input_, problem)) return false;
    sampleRate_ = reader_.SampleRate();
  }
  if (!output_.empty() &&
      !writer_.Open(output_, static_cast<int>(std::lround(sampleRate_)), problem)) {
    reader_.Close();
    return false;
  }
  return true;
}

void WavEndpoint::Close() {
  reader_.Close();
  writer_.Close();
  receivingSince_.reset();
  playingSince_.reset();
  received_ = 0;
  played_ = 0;
}

bool WavEndpoint::Receive(Micros now, std::vector<float>& samples, std::string*) {
  if (!reader_.IsOpen()) return true;
  if (!receivingSince_) receivingSince_ = now;
  const std::int64_t due = SamplesIn(now - *receivingSince_, sampleRate_) - received_;
  if (due <= 0) return true;
  const std::size_t from = samples.size();
  samples.resize(from + static_cast<std::size_t>(due));
  const std::size_t got = reader_.Read(std::span(samples).subspan(from));
  samples.resize(from + got);
  received_ += due;
  if (got < static_cast<std::size_t>(due)) {
    // The end: a second of silence lets the last characters out, then the line is quiet.
    samples.resize(samples.size() + static_cast<std::size_t>(kFlushSeconds * sampleRate_), 0.0F);
    reader_.Close();
  }
  return true;
}

std::size_t WavEndpoint::PlayWanted(Micros now) {
  if (!playingSince_) {
    playingSince_ = now;
    played_ = 0;
  }
  const std::int64_t due = SamplesIn(now - *playingSince_, sampleRate_) - played_;
  return due > 0 ? static_cast<std::size_t>(due) : 0;
}

bool WavEndpoint::Play(std::span<const float> samples, std::string* problem) {
  played_ += static_cast<std::int64_t>(samples.size());
  if (!writer_.IsOpen()) return true;
  return writer_.Write(samples, problem);
}

}  // namespace stentor
