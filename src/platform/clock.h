#pragma once

#include <poll.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>
#include <span>
#include <vector>

namespace stentor {

// Microseconds on a monotonic time line; the clock that device timing runs on.
using Micros = std::int64_t;
inline constexpr Micros kNoDeadline = std::numeric_limits<Micros>::max();
inline constexpr Micros kMicrosPerSecond = 1'000'000;

// The DOS time of day (INT 21h function 2Ch).
struct TimeOfDay {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint8_t hundredths = 0;
};

// The DOS date (INT 21h function 2Ah).
struct DosDate {
  std::uint16_t year = 1980;
  std::uint8_t month = 1;
  std::uint8_t day = 1;
};

// A date and a time of day read together, so that they belong to the same moment.
struct CivilTime {
  DosDate date;
  TimeOfDay time;
};

// Time of day, date and the monotonic device clock, and the one place where the program may
// rest: WaitUntil. Time and Date are the local time; Utc is the same moment in UTC. A manual
// clock replaces the system clock in tests.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Micros Monotonic() = 0;
  virtual TimeOfDay Time() = 0;
  virtual DosDate Date() = 0;
  virtual CivilTime Utc() = 0;
  // Monotonic time at which the wall clock's second next changes.
  virtual Micros NextSecond() = 0;
  // Rests until the deadline has passed or one of the descriptors is readable. False when the
  // rest is known to have ended at its deadline with none of them readable.
  virtual bool WaitUntil(Micros deadline, std::span<const int> readableFds) = 0;
  // Whether the last wait watched this descriptor and ended with it not readable.
  virtual bool LeftQuiet(int /*fd*/) const { return false; }
};

class SystemClock final : public Clock {
 public:
  Micros Monotonic() override;
  TimeOfDay Time() override;
  DosDate Date() override;
  CivilTime Utc() override;
  Micros NextSecond() override;
  bool WaitUntil(Micros deadline, std::span<const int> readableFds) override;
  bool LeftQuiet(int fd) const override;

 private:
  // The local time of a second of the real-time clock; the main loop asks for it at every
  // pass, so the last one is kept.
  const struct tm& LocalAt(std::int64_t second);
  std::int64_t localSecond_ = -1;
  struct tm local_ {};
  std::vector<pollfd> pollFds_;  // kept from rest to rest
  bool polled_ = false;          // and what the last wait's poll found in them
};

// A clock that moves only when told to, or when the program waits: a wait jumps straight to
// its deadline. The wait hook, when set, runs first at every wait so that a test can feed
// input at the moment the program rests; when it returns true, input arrived and the wait
// ends without time passing. A wait with no deadline does not move time. Local time is UTC
// plus the offset given with SetUtcOffset (0 at first); the date stays as set while the time
// of day runs round, and UTC's date is that date moved by a day where the offset crosses
// midnight.
class ManualClock final : public Clock {
 public:
  ManualClock();
  Micros Monotonic() override { return now_; }
  TimeOfDay Time() override;
  DosDate Date() override { return date_; }
  CivilTime Utc() override;
  Micros NextSecond() override;
  bool WaitUntil(Micros deadline, std::span<const int> readableFds) override;

  void Advance(Micros micros) { now_ += micros; }
  // Sets the wall clock: it reads this time of day now and runs on with the monotonic clock.
  void SetTime(TimeOfDay time);
  void SetDate(DosDate date) { date_ = date; }
  // Local time minus UTC, e.g. -5 hours for New York in winter.
  void SetUtcOffset(Micros offset) { utcOffset_ = offset; }
  void SetWaitHook(std::function<bool(Micros deadline)> hook) { waitHook_ = std::move(hook); }
  int Waits() const { return waits_; }

 private:
  Micros now_ = 0;
  Micros midnightAt_ = 0;  // monotonic time at which the time of day reads 00:00:00.00
  DosDate date_{2026, 12, 22};
  Micros utcOffset_ = 0;
  std::function<bool(Micros)> waitHook_;
  int waits_ = 0;
};

}  // namespace stentor
