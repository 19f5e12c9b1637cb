#include "audio/wav_endpoint.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace stentor {
namespace {

constexpr double kFlushSeconds = 1.0;
constexpr int kMostNames = 999;

// Whether two names are the same file: the same once made absolute and resolved, or one file
// under two names.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error)) {
    return true;
  }
  return std::filesystem::equivalent(a, b, error);
}

// The name itself when no file has it, else NAME-1.EXT, NAME-2.EXT, ...: the first free one.
std::string FreeName(const std::string& wanted) {
  std::error_code error;
  if (!std::filesystem::exists(wanted, error)) return wanted;
  const std::filesystem::path path(wanted);
  for (int n = 1; n <= kMostNames; ++n) {
    std::filesystem::path candidate = path;
    candidate.replace_filename(path.stem().string() + "-" + std::to_string(n) +
                               path.extension().string());
    if (!std::filesystem::exists(candidate, error)) return candidate.string();
  }
  return "";
}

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
  if (!output_.empty() && !input_.empty() && SameFile(input_, output_)) {
    *problem = output_ + ": is the recording received; name another file for what is sent";
    return false;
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
  if (!started_) {
    sampleRate_ = kDefaultRate;
    if (!input_.empty()) {
      if (!reader_.Open(input_, problem)) return false;
      sampleRate_ = reader_.SampleRate();
    }
    started_ = true;
  }
  open_ = true;
  return true;
}

void WavEndpoint::Close() {
  // The recording of what is sent stays open: the next transmission of the run goes on in it.
  // The one received goes on where it was, on its own clock, as the air does while a new
  // speed or framing is set: started again, it would show what was received once more.
  open_ = false;
  betweenDue_ = writer_.IsOpen();
  playingSince_.reset();
  played_ = 0;
}

bool WavEndpoint::Receive(Micros now, std::vector<float>& samples, std::string*) {
  if (!Receiving()) return true;
  if (!receivingSince_) receivingSince_ = now;
  const std::int64_t due = SamplesIn(now - *receivingSince_, sampleRate_) - received_;
  if (due <= 0) return true;
  const std::size_t got = Read(static_cast<std::size_t>(due), samples);
  received_ += due;
  if (got < static_cast<std::size_t>(due)) {
    // The end: a second of silence lets the last characters out, then the line is quiet.
    samples.resize(samples.size() + static_cast<std::size_t>(kFlushSeconds * sampleRate_), 0.0F);
    reader_.Close();
    ahead_.clear();
    aheadAt_ = 0;
  }
  return true;
}

std::size_t WavEndpoint::Read(std::size_t wanted, std::vector<float>& samples) {
  std::size_t got = 0;
  while (got < wanted) {
    if (aheadAt_ == ahead_.size()) {
      const auto piece = static_cast<std::size_t>(kReadAheadSeconds * sampleRate_);
      ahead_.resize(std::max(piece, wanted - got));
      ahead_.resize(reader_.Read(ahead_));
      aheadAt_ = 0;
      if (ahead_.empty()) break;
    }
    const std::size_t n = std::min(wanted - got, ahead_.size() - aheadAt_);
    const auto at = ahead_.begin() + static_cast<std::ptrdiff_t>(aheadAt_);
    samples.insert(samples.end(), at, at + static_cast<std::ptrdiff_t>(n));
    aheadAt_ += n;
    got += n;
  }
  return got;
}

std::size_t WavEndpoint::PlayWanted(Micros now) {
  if (!playingSince_) {
    playingSince_ = now;
    played_ = 0;
  }
  const std::int64_t due = SamplesIn(now - *playingSince_, sampleRate_) - played_;
  return due > 0 ? static_cast<std::size_t>(due) : 0;
}

void WavEndpoint::PlayStopped() {
  playingSince_.reset();
  betweenDue_ = writer_.IsOpen();
}

bool WavEndpoint::StartRecording(std::string* problem) {
  recording_ = FreeName(output_);
  if (recording_.empty()) {
    *problem = output_ + ": no free name for the recording beside it";
    return false;
  }
  return writer_.Open(recording_, static_cast<int>(std::lround(sampleRate_)), problem);
}

bool WavEndpoint::Play(std::span<const float> samples, std::string* problem) {
  played_ += static_cast<std::int64_t>(samples.size());
  if (output_.empty() || samples.empty()) return true;
  if (!writer_.IsOpen() && !StartRecording(problem)) return false;
  if (betweenDue_) {
    betweenDue_ = false;
    const std::vector<float> silence(static_cast<std::size_t>(kBetweenSeconds * sampleRate_), 0.0F);
    if (!writer_.Write(silence, problem)) return false;
  }
  return writer_.Write(samples, problem);
}

}  // namespace stentor
