#include "platform/clock.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace stentor {
namespace {

constexpr Micros kMicrosPerDay = 86'400 * kMicrosPerSecond;

TimeOfDay FromMicrosOfDay(Micros micros) {
  micros %= kMicrosPerDay;
  if (micros < 0) micros += kMicrosPerDay;
  const auto centis = micros / 10'000;
  TimeOfDay t;
  t.hundredths = static_cast<std::uint8_t>(centis % 100);
  t.second = static_cast<std::uint8_t>(centis / 100 % 60);
  t.minute = static_cast<std::uint8_t>(centis / 6000 % 60);
  t.hour = static_cast<std::uint8_t>(centis / 360'000);
  return t;
}

DosDate FromTm(const struct tm& t) {
  return {static_cast<std::uint16_t>(t.tm_year + 1900), static_cast<std::uint8_t>(t.tm_mon + 1),
          static_cast<std::uint8_t>(t.tm_mday)};
}

TimeOfDay FromTm(const struct tm& t, long nanos) {
  return {static_cast<std::uint8_t>(t.tm_hour), static_cast<std::uint8_t>(t.tm_min),
          static_cast<std::uint8_t>(std::min(t.tm_sec, 59)),
          static_cast<std::uint8_t>(nanos / 10'000'000)};
}

DosDate AddDays(const DosDate& date, Micros days) {
  using namespace std::chrono;
  const sys_days moved =
      sys_days(year_month_day(year(date.year), month(date.month), day(date.day))) +
      std::chrono::days(days);
  const year_month_day ymd(moved);
  return {static_cast<std::uint16_t>(static_cast<int>(ymd.year())),
          static_cast<std::uint8_t>(static_cast<unsigned>(ymd.month())),
          static_cast<std::uint8_t>(static_cast<unsigned>(ymd.day()))};
}

// Whole days in micros, rounded towards minus infinity.
Micros FloorDays(Micros micros) {
  return micros >= 0 ? micros / kMicrosPerDay : -((-micros + kMicrosPerDay - 1) / kMicrosPerDay);
}

}  // namespace

Micros SystemClock::Monotonic() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<Micros>(now.tv_sec) * kMicrosPerSecond + now.tv_nsec / 1000;
}

const struct tm& SystemClock::LocalAt(std::int64_t second) {
  if (second != localSecond_) {
    const auto seconds = static_cast<time_t>(second);
    localtime_r(&seconds, &local_);
    localSecond_ = second;
  }
  return local_;
}

TimeOfDay SystemClock::Time() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return FromTm(LocalAt(now.tv_sec), now.tv_nsec);
}

DosDate SystemClock::Date() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return FromTm(LocalAt(now.tv_sec));
}

CivilTime SystemClock::Utc() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm utc {};
  gmtime_r(&now.tv_sec, &utc);
  return {FromTm(utc), FromTm(utc, now.tv_nsec)};
}

Micros SystemClock::NextSecond() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Monotonic() + (1'000'000'000 - now.tv_nsec) / 1000 + 1;
}

bool SystemClock::WaitUntil(Micros deadline, std::span<const int> readableFds) {
  pollFds_.clear();
  polled_ = false;
  for (int fd : readableFds) pollFds_.push_back({fd, POLLIN, 0});
  int timeoutMs = -1;
  if (deadline != kNoDeadline) {
    const Micros left = deadline - Monotonic();
    // Nothing to wait for: what the descriptors hold is read by the catch-up that follows.
    if (left <= 0) return true;
    timeoutMs = static_cast<int>(std::clamp<Micros>((left + 999) / 1000, 0, 60'000));
  }
  if (pollFds_.empty() && timeoutMs < 0) timeoutMs = 60'000;
  const int ready = poll(pollFds_.data(), pollFds_.size(), timeoutMs);
  polled_ = ready >= 0;
  return ready != 0;
}

bool SystemClock::LeftQuiet(int fd) const {
  if (!polled_) return false;
  return std::any_of(pollFds_.begin(), pollFds_.end(),
                     [fd](const pollfd& p) { return p.fd == fd && p.revents == 0; });
}

ManualClock::ManualClock() {
  SetTime({12, 0, 0, 0});
}

TimeOfDay ManualClock::Time() {
  return FromMicrosOfDay(now_ - midnightAt_);
}

CivilTime ManualClock::Utc() {
  const Micros utc = now_ - midnightAt_ - utcOffset_;
  const Micros localDays = FloorDays(now_ - midnightAt_);
  return {AddDays(date_, FloorDays(utc) - localDays), FromMicrosOfDay(utc)};
}

Micros ManualClock::NextSecond() {
  const Micros intoSecond =
      ((now_ - midnightAt_) % kMicrosPerSecond + kMicrosPerSecond) % kMicrosPerSecond;
  return now_ + (kMicrosPerSecond - intoSecond);
}

void ManualClock::SetTime(TimeOfDay time) {
  const Micros ofDay = ((time.hour * 60 + time.minute) * 60 + time.second) * kMicrosPerSecond +
                       time.hundredths * 10'000;
  midnightAt_ = now_ - ofDay;
}

bool ManualClock::WaitUntil(Micros deadline, std::span<const int>) {
  ++waits_;
  if (waitHook_ && waitHook_(deadline)) return true;
  if (deadline != kNoDeadline && deadline > now_) now_ = deadline;
  return true;  // the descriptors are not watched: they may hold anything
}

}  // namespace stentor
