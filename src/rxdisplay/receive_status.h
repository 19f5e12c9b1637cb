#pragma once

#include "platform/counted_string.h"

namespace stentor {

// What the receive pipeline tells the status rows and asks of them: each byte taken from the
// ring counts for the character rate (CpsCount), and each received line starts with the
// clock's hh:mm stamp.
class ReceiveStatus {
 public:
  virtual ~ReceiveStatus();
  virtual void CountReceivedByte() = 0;
  // hh:mm of the last clock update (empty before the first).
  virtual CountedString LineStamp() const = 0;
};

}  // namespace stentor
