#include "audio/wake_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace stentor {
namespace {

timespec ToTimespec(Micros micros) {
  return {.tv_sec = static_cast<time_t>(micros / kMicrosPerSecond),
          .tv_nsec = static_cast<long>((micros % kMicrosPerSecond) * 1000)};
}

}  // namespace

WakeTimer::WakeTimer(Micros period)
    : period_(period), fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {}

WakeTimer::~WakeTimer() {
  if (fd_ >= 0) close(fd_);
}

void WakeTimer::Start() {
  running_ = true;
  if (fd_ < 0) return;
  const itimerspec spec{.it_interval = ToTimespec(period_), .it_value = ToTimespec(period_)};
  timerfd_settime(fd_, 0, &spec, nullptr);
}

void WakeTimer::Stop() {
  running_ = false;
  if (fd_ < 0) return;
  const itimerspec spec{};
  timerfd_settime(fd_, 0, &spec, nullptr);
  Drain();
}

void WakeTimer::SetPeriod(Micros period) {
  if (period == period_) return;
  period_ = period;
  if (running_) Start();
}

std::uint64_t WakeTimer::Drain() {
  if (fd_ < 0) return 0;
  // One read takes them all (and fails with EAGAIN when there are none).
  std::uint64_t expirations = 0;
  return read(fd_, &expirations, sizeof expirations) == sizeof expirations ? expirations : 0;
}

}  // namespace stentor
