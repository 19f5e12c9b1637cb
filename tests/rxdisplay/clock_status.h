#pragma once

#include <cstdint>

#include "platform/counted_string.h"
#include "rxdisplay/receive_status.h"

namespace stentor {

// The status rows as the receive pipeline sees them, with the clock text set by the test:
// counts the bytes and gives the clock text without its seconds as the stamp.
struct ClockStatus final : ReceiveStatus {
  void CountReceivedByte() override { ++CpsCount; }
  CountedString LineStamp() const override {
    CountedString stamp = ClockText;
    stamp.Delete(6, 3);
    return stamp;
  }

  CountedString ClockText;
  std::uint16_t CpsCount = 0;
};

}  // namespace stentor
