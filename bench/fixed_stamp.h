#pragma once

#include "platform/counted_string.h"
#include "rxdisplay/receive_status.h"

namespace stentor {

// The status rows as the receive pipeline sees them, with the clock standing at 12:34:56:
// counts the bytes as the screen layout does and gives its stamp.
class FixedStamp final : public ReceiveStatus {
 public:
  void CountReceivedByte() override { ++count_; }
  CountedString LineStamp() const override { return CountedString("12:34"); }

 private:
  std::uint16_t count_ = 0;
};

}  // namespace stentor
