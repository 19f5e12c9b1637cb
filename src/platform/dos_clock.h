#pragma once

#include "platform/clock.h"

namespace stentor {

// The clock services of the PC as the program uses them: the DOS time of day and date (INT
// 21h functions 2Ch and 2Ah), UTC, and the monotonic device clock. The DOS clock keeps local
// time, or UTC once SetUtc(true) has set it so (as a PC's clock is set to UTC); Utc is UTC
// either way. Every read is a service of the PC: devices catch up and pending interrupts are
// delivered first.
class DosClock {
 public:
  virtual ~DosClock();
  virtual TimeOfDay Time() = 0;
  virtual DosDate Date() = 0;
  virtual CivilTime Utc() = 0;
  virtual void SetUtc(bool utc) = 0;
  virtual bool KeepsUtc() const = 0;
  virtual Micros Monotonic() = 0;
};

}  // namespace stentor
