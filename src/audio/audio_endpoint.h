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

  // How often the resting program wakes to take the audio along: a sound device's input
  // holds little, a recording waits.
  virtual Micros WakePeriod() const = 0;
  // ... and while the transmitter is keyed or its sound still plays: often enough that each
  // character shows in the on-line window as it goes out, not two at once.
  virtual Micros SendingWakePeriod() const { return WakePeriod(); }
  // The audio is handed over in steps of this much time, each Receive at the step's moment,
  // however late the program woke: what is decoded then depends on the audio alone. 0: all
  // that is there at once.
  virtual Micros Step() const { return 0; }
  // Whether audio still comes in (a recording that has ended, or none, gives no more).
  virtual bool Receiving() const = 0;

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
