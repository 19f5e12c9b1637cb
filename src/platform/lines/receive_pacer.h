#pragma once

#include <cstddef>

#include "platform/clock.h"

namespace stentor {

// Hands received bytes on at the pace of the wire. A serial device's kernel buffer gives
// whatever it holds at once: a USB adapter's packet, or after a pause of the program several
// kilobytes. The wire brings one character per character time at the programmed rate, so
// that is the rate bytes go on to the UART, with the rest left waiting; only up to kBurst
// bytes may go ahead of it (what the wire brought in while the line was quiet), well under
// the program's receive ring, which then fills only when the program falls behind the
// line's own rate. A far station's clock may run a little fast, and a UART takes its
// characters all the same: the pace allows kFastPercent more than the programmed rate, so
// that such a station never builds up a lag on the screen.
class ReceivePacer {
 public:
  static constexpr std::size_t kBurst = 256;
  static constexpr Micros kFastPercent = 3;

  // The time between bytes at the pace allowed for a character time.
  static Micros PacedTime(Micros characterTime);

  // Starts with the whole burst allowed, as after a quiet line.
  void Start(Micros now, Micros characterTime);
  void SetCharacterTime(Micros characterTime);
  // Time passes: the allowance grows by one byte per paced time, up to kBurst.
  void Advance(Micros now);
  // Whether a byte may go now, and taking one.
  bool Allowed() const { return credit_ >= 1.0; }
  void Took();
  // When the next byte may go; now_ when it may go at once.
  Micros NextAllowed() const;

 private:
  Micros pacedTime_ = 1;
  double credit_ = 0;  // the allowance, in bytes: it stays when the rate changes
  Micros now_ = 0;
};

}  // namespace stentor
