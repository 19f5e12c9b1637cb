#include "audio/wav_file.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "modem/four_floats.h"

namespace stentor {
namespace {

using FourShorts = short __attribute__((vector_size(8)));

// A recording is a regular file (or a link to one). Anything else by that name is not opened:
// a FIFO would hold the program up in the open, a device may do something of its own.
bool NotARegularFile(const std::string& path, std::string* problem) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return false;
  *problem = path + ": not a regular file";
  return true;
}

}  // namespace

struct WavReader::File {
  SNDFILE* handle = nullptr;
  std::vector<float> frames;  // interleaved, for files of more than one channel
  // A mono file of 16-bit samples (as most recordings are) is read as they are and turned
  // into floats here, in one vectorised step.
  bool shorts = false;
  std::vector<short> read;
  ~File() {
    if (handle != nullptr) sf_close(handle);
  }

  // Each sample as its float from -1 to 1: the sample over 32768, as the library makes it.
  std::size_t ReadShorts(std::span<float> out) {
    read.resize(out.size());
    const sf_count_t got = sf_readf_short(handle, read.data(), static_cast<sf_count_t>(out.size()));
    const std::size_t samples = got > 0 ? static_cast<std::size_t>(got) : 0;
    constexpr float kScale = 1.0F / 32768.0F;
    std::size_t i = 0;
    for (; i + 4 <= samples; i += 4) {
      // Four at a time in the compiler's vectors.
      FourShorts four;
      std::memcpy(&four, read.data() + i, sizeof four);
      const FourFloats floats = __builtin_convertvector(four, FourFloats) * kScale;
      std::memcpy(out.data() + i, &floats, sizeof floats);
    }
    for (; i < samples; ++i) out[i] = static_cast<float>(read[i]) * kScale;
    return samples;
  }
};

WavReader::WavReader() = default;
WavReader::~WavReader() = default;

bool WavReader::Open(const std::string& path, std::string* problem) {
  Close();
  if (NotARegularFile(path, problem)) return false;
  SF_INFO info{};
  SNDFILE* handle = sf_open(path.c_str(), SFM_READ, &info);
  if (handle == nullptr) {
    *problem = path + ": " + sf_strerror(nullptr);
    return false;
  }
  auto file = std::make_unique<File>();
  file->handle = handle;
  if (info.channels < 1 || !SupportedFileRate(info.samplerate)) {
    *problem = path + ": " + std::to_string(info.samplerate) +
               " Hz is not a rate the modem takes (8000 to 192000 Hz)";
    return false;
  }
  // Samples as floats from -1 to 1 whatever the file holds.
  sf_command(handle, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  file->shorts = info.channels == 1 && (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
  sampleRate_ = info.samplerate;
  channels_ = info.channels;
  frames_ = info.frames;
  file_ = std::move(file);
  return true;
}

void WavReader::Close() {
  file_.reset();
}

bool WavReader::IsOpen() const {
  return file_ != nullptr;
}

std::size_t WavReader::Read(std::span<float> out) {
  if (!file_ || out.empty()) return 0;
  if (file_->shorts) return file_->ReadShorts(out);
  if (channels_ == 1) {
    const sf_count_t got =
        sf_readf_float(file_->handle, out.data(), static_cast<sf_count_t>(out.size()));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }
  const auto channels = static_cast<std::size_t>(channels_);
  file_->frames.resize(out.size() * channels);
  const sf_count_t got =
      sf_readf_float(file_->handle, file_->frames.data(), static_cast<sf_count_t>(out.size()));
  const std::size_t frames = got > 0 ? static_cast<std::size_t>(got) : 0;
  for (std::size_t i = 0; i < frames; ++i) {
    float sum = 0.0F;
    for (std::size_t c = 0; c < channels; ++c) sum += file_->frames[i * channels + c];
    out[i] = sum / static_cast<float>(channels);
  }
  return frames;
}

struct WavWriter::File {
  SNDFILE* handle = nullptr;
  ~File() {
    if (handle != nullptr) sf_close(handle);
  }
};

WavWriter::WavWriter() = default;
WavWriter::~WavWriter() = default;

bool WavWriter::Open(const std::string& path, int sampleRate, std::string* problem) {
  Close();
  if (NotARegularFile(path, problem)) return false;
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* handle = sf_open(path.c_str(), SFM_WRITE, &info);
  if (handle == nullptr) {
    *problem = path + ": " + sf_strerror(nullptr);
    return false;
  }
  // Samples beyond full scale are clipped, not wrapped; the header follows every write.
  sf_command(handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  sf_command(handle, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
  file_ = std::make_unique<File>();
  file_->handle = handle;
  path_ = path;
  return true;
}

void WavWriter::Close() {
  file_.reset();
}

bool WavWriter::IsOpen() const {
  return file_ != nullptr;
}

bool WavWriter::Write(std::span<const float> samples, std::string* problem) {
  if (!file_) return false;
  const sf_count_t written =
      sf_writef_float(file_->handle, samples.data(), static_cast<sf_count_t>(samples.size()));
  if (written != static_cast<sf_count_t>(samples.size())) {
    *problem = path_ + ": " + sf_strerror(file_->handle);
    return false;
  }
  return true;
}

}  // namespace stentor
