#pragma once

#include <memory>
#include <string>

#include "audio/audio_endpoint.h"

namespace stentor {

// A sound device as a modem's audio (PortAudio, blocking streams used without ever blocking:
// only what is there is read, only what fits is written). The default input and output, or
// the first of each whose name holds `name` (any case). The device's own rate when it is a
// common one from 8000 to 48000 Hz, else 48000 Hz; one channel each way. The input holds at
// least 100 ms (what comes while the program is busy waits there), the output is kept about
// 100 ms ahead. The sound system's own messages are kept off the terminal.
class SoundDeviceEndpoint final : public AudioEndpoint {
 public:
  explicit SoundDeviceEndpoint(std::string name);
  ~SoundDeviceEndpoint() override;
  SoundDeviceEndpoint(const SoundDeviceEndpoint&) = delete;
  SoundDeviceEndpoint& operator=(const SoundDeviceEndpoint&) = delete;

  bool Usable(std::string* problem) override;
  bool Open(std::string* problem) override;
  void Close() override;
  double SampleRate() const override { return sampleRate_; }
  // Taken along every 20 ms: the input is read soon after it comes, the output's 100 ms
  // ahead stays topped up and PTT drops soon after the last sound.
  Micros WakePeriod() const override { return 20'000; }
  bool Receiving() const override { return input_ != nullptr; }

  bool Receive(Micros now, std::vector<float>& samples, std::string* problem) override;
  std::size_t PlayWanted(Micros now) override;
  bool Play(std::span<const float> samples, std::string* problem) override;
  bool Played(Micros now) override;
  void PlayStopped() override {}

 private:
  struct Devices;
  class QuietErrors;
  bool Find(Devices* devices, std::string* problem) const;
  std::string Describe() const;

  std::string name_;
  void* input_ = nullptr;   // PaStream*
  void* output_ = nullptr;  // PaStream*
  bool initialised_ = false;
  double sampleRate_ = 48000.0;
  long outputRoom_ = 0;                 // frames the output takes when empty
  std::unique_ptr<QuietErrors> quiet_;  // while the device is open
};

}  // namespace stentor
