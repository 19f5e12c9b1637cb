#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace stentor {

// A descriptor that turns readable every period while running (a timerfd on the monotonic
// clock): it wakes the resting program so that a line whose input comes as time passes
// (audio) is caught up.
class WakeTimer {
 public:
  explicit WakeTimer(Micros period);
  ~WakeTimer();
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;

  void Start();
  void Stop();
  // From now on every `period`; a running timer's next expiry a period from now.
  void SetPeriod(Micros period);
  Micros Period() const { return period_; }
  // Takes the expirations so far, so the descriptor stops being readable; how many there were.
  std::uint64_t Drain();
  int Fd() const { return fd_; }

 private:
  Micros period_;
  int fd_ = -1;
  bool running_ = false;
};

}  // namespace stentor
