#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace stentor {

// Where a modem line's audio comes from and goes to: a sound device, sound files.
class AudioEndpoint {
 public:
  virtual ~AudioEndpoint() = default;

  // Whether it is there, checked without opening it; a reason when not.
  virtual bool Usable(std::string* problem) = 0;
  virtual bool Open(std::string* problem) = 0;
  virtual void Close() = 0;
  virtual double SampleRate() const = 0;

  // Appends the samples received up to now. False when the audio failed or went away.
  virtual bool Receive(Micros now, std::vector<float>& samples, std::string* problem) = 0;
  // How many samples should be played now to keep the output going.
  virtual std::size_t PlayWanted(Micros now) = 0;
  virtual bool Play(std::span<const float> samples, std::string* problem) = 0;
  // True once everything played has been heard (the transmitter may then be unkeyed).
  virtual bool Played(Micros now) = 0;
  // The output stops: nothing is played until PlayWanted asks again.
  virtual void PlayStopped() = 0;
};

}  // namespace stentor
