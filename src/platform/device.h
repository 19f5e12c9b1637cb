#pragma once

#include "platform/clock.h"

namespace stentor {

// While the program is busy (between two rests) a device that reads a descriptor looks at it
// again this soon after it last found nothing there; after a rest it always looks.
inline constexpr Micros kBusyLookInterval = 1'000;
// One frame of a terminal (about 60 a second): the screen is drawn at most once a frame, and a
// line whose bytes keep coming is read once a frame rather than waking the program for each.
inline constexpr Micros kFrameInterval = 15'000;

// Something of the PC that keeps time or takes outside input: the terminal, a UART with its
// line. The PC lets every device catch up before each of its services and asks each for its
// next deadline and descriptor when the program rests.
class Device {
 public:
  virtual ~Device() = default;
  // Moves pending input and output along up to now (terminal bytes into the key buffer,
  // line bytes into a UART).
  virtual void CatchUp(Micros now) = 0;
  // The same for a service of the PC while the program is busy: a device that reads a
  // descriptor may leave it unread when it found nothing there less than kBusyLookInterval
  // ago. This spares the system calls of the many services of each main-loop pass; input
  // that arrives meanwhile is taken at the next look or the next rest.
  virtual void CatchUpBusy(Micros now) { CatchUp(now); }
  // The next moment at which the device has something to do by itself.
  virtual Micros NextDeadline() const { return kNoDeadline; }
  // A descriptor whose readability wakes the program from a rest; -1 for none.
  virtual int WaitFd() const { return -1; }
  // Called just before the program rests (the terminal draws the screen here).
  virtual void BeforeRest() {}
};

// A device reached through I/O ports: reads and writes at an offset from its base.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual std::uint8_t ReadPort(std::uint16_t offset) = 0;
  virtual void WritePort(std::uint16_t offset, std::uint8_t value) = 0;
};

}  // namespace stentor
