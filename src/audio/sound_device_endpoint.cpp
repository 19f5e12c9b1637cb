#include "audio/sound_device_endpoint.h"

#include <fcntl.h>
#include <portaudio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "audio/wav_file.h"

namespace stentor {
namespace {

constexpr double kFallbackRate = 48000.0;
constexpr double kAheadSeconds = 0.1;   // output kept this far ahead
constexpr double kHeardSeconds = 0.01;  // output this close to empty counts as heard
// The input holds this much at least, several wake periods: what comes while the program
// rests or is busy waits there rather than being lost.
constexpr double kInputSeconds = 0.1;

}  // namespace

// Standard error sent to /dev/null for as long as it lives: the sound libraries write their
// complaints there, over the program's screen, not only while a device opens but also while
// it runs (ALSA's "underrun occurred" when the output ran empty on a busy machine, PortAudio's
// "Expression ... failed" when the sound server goes away), so it lives as long as the device
// is open.
class SoundDeviceEndpoint::QuietErrors {
 public:
  QuietErrors() : saved_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~QuietErrors() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  int saved_;
};

namespace {

PaStream* AsStream(void* stream) {
  return static_cast<PaStream*>(stream);
}

bool Contains(std::string_view text, std::string_view part) {
  const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  return std::search(text.begin(), text.end(), part.begin(), part.end(),
                     [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

PaDeviceIndex FindDevice(std::string_view name, bool input) {
  if (name.empty()) return input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
  const PaDeviceIndex count = Pa_GetDeviceCount();
  for (PaDeviceIndex i = 0; i < count; ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    if (info == nullptr || info->name == nullptr || !Contains(info->name, name)) continue;
    if ((input ? info->maxInputChannels : info->maxOutputChannels) > 0) return i;
  }
  return paNoDevice;
}

PaStreamParameters Parameters(PaDeviceIndex device, bool input) {
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  PaStreamParameters parameters{};
  parameters.device = device;
  parameters.channelCount = 1;
  parameters.sampleFormat = paFloat32;
  parameters.suggestedLatency = input ? std::max(info->defaultHighInputLatency, kInputSeconds)
                                      : info->defaultHighOutputLatency;
  return parameters;
}

}  // namespace

struct SoundDeviceEndpoint::Devices {
  PaDeviceIndex input = paNoDevice;
  PaDeviceIndex output = paNoDevice;
};

SoundDeviceEndpoint::SoundDeviceEndpoint(std::string name) : name_(std::move(name)) {}

SoundDeviceEndpoint::~SoundDeviceEndpoint() {
  Close();
}

std::string SoundDeviceEndpoint::Describe() const {
  return name_.empty() ? "the default sound device" : "sound device \"" + name_ + "\"";
}

bool SoundDeviceEndpoint::Find(Devices* devices, std::string* problem) const {
  devices->input = FindDevice(name_, true);
  devices->output = FindDevice(name_, false);
  if (devices->input == paNoDevice || devices->output == paNoDevice) {
    *problem = "no " + Describe() + (devices->input == paNoDevice ? " for input" : " for output");
    return false;
  }
  return true;
}

bool SoundDeviceEndpoint::Usable(std::string* problem) {
  QuietErrors quiet;
  if (const PaError error = Pa_Initialize(); error != paNoError) {
    *problem = std::string("no sound system: ") + Pa_GetErrorText(error);
    return false;
  }
  Devices devices;
  const bool found = Find(&devices, problem);
  Pa_Terminate();
  return found;
}

bool SoundDeviceEndpoint::Open(std::string* problem) {
  Close();
  quiet_ = std::make_unique<QuietErrors>();
  if (const PaError error = Pa_Initialize(); error != paNoError) {
    *problem = std::string("no sound system: ") + Pa_GetErrorText(error);
    return false;
  }
  initialised_ = true;
  Devices devices;
  if (!Find(&devices, problem)) {
    Close();
    return false;
  }
  const double rate = Pa_GetDeviceInfo(devices.input)->defaultSampleRate;
  sampleRate_ = SupportedSampleRate(rate) ? rate : kFallbackRate;
  const PaStreamParameters in = Parameters(devices.input, true);
  const PaStreamParameters out = Parameters(devices.output, false);
  PaStream* input = nullptr;
  PaStream* output = nullptr;
  PaError error = Pa_OpenStream(&input, &in, nullptr, sampleRate_, paFramesPerBufferUnspecified,
                                paClipOff, nullptr, nullptr);
  if (error == paNoError) input_ = input;
  if (error == paNoError) {
    error = Pa_OpenStream(&output, nullptr, &out, sampleRate_, paFramesPerBufferUnspecified,
                          paClipOff, nullptr, nullptr);
  }
  if (error == paNoError) output_ = output;
  if (error == paNoError) error = Pa_StartStream(AsStream(input_));
  if (error == paNoError) error = Pa_StartStream(AsStream(output_));
  if (error != paNoError) {
    *problem = Describe() + ": " + Pa_GetErrorText(error);
    Close();
    return false;
  }
  outputRoom_ = Pa_GetStreamWriteAvailable(AsStream(output_));
  return true;
}

void SoundDeviceEndpoint::Close() {
  if (!quiet_) quiet_ = std::make_unique<QuietErrors>();
  for (void** stream : {&input_, &output_}) {
    if (*stream == nullptr) continue;
    Pa_AbortStream(AsStream(*stream));
    Pa_CloseStream(AsStream(*stream));
    *stream = nullptr;
  }
  if (initialised_) Pa_Terminate();
  initialised_ = false;
  quiet_.reset();
}

bool SoundDeviceEndpoint::Receive(Micros, std::vector<float>& samples, std::string* problem) {
  if (input_ == nullptr) return false;
  const long available = Pa_GetStreamReadAvailable(AsStream(input_));
  if (available < 0) {
    *problem = Describe() + ": " + Pa_GetErrorText(static_cast<PaError>(available));
    return false;
  }
  if (available == 0) return true;
  const std::size_t from = samples.size();
  samples.resize(from + static_cast<std::size_t>(available));
  const PaError error =
      Pa_ReadStream(AsStream(input_), samples.data() + from, static_cast<unsigned long>(available));
  // An overflow lost some input while the program was busy: what came is still good.
  if (error != paNoError && error != paInputOverflowed) {
    *problem = Describe() + ": " + Pa_GetErrorText(error);
    return false;
  }
  return true;
}

std::size_t SoundDeviceEndpoint::PlayWanted(Micros) {
  if (output_ == nullptr) return 0;
  const long room = Pa_GetStreamWriteAvailable(AsStream(output_));
  if (room < 0) return 0;
  const long queued = std::max(0L, outputRoom_ - room);
  const auto ahead = static_cast<long>(kAheadSeconds * sampleRate_);
  return static_cast<std::size_t>(std::clamp(ahead - queued, 0L, room));
}

bool SoundDeviceEndpoint::Play(std::span<const float> samples, std::string* problem) {
  if (output_ == nullptr) return false;
  if (samples.empty()) return true;
  const PaError error =
      Pa_WriteStream(AsStream(output_), samples.data(), static_cast<unsigned long>(samples.size()));
  if (error != paNoError && error != paOutputUnderflowed) {
    *problem = Describe() + ": " + Pa_GetErrorText(error);
    return false;
  }
  return true;
}

bool SoundDeviceEndpoint::Played(Micros) {
  if (output_ == nullptr) return true;
  const long room = Pa_GetStreamWriteAvailable(AsStream(output_));
  return room < 0 || outputRoom_ - room <= static_cast<long>(kHeardSeconds * sampleRate_);
}

}  // namespace stentor
