#pragma once

#include "platform/clock.h"

namespace stentor {

// Something of the PC that keeps time or takes outside input: the terminal, a UART with its
// line. The PC lets every device catch up before each of its services and asks each for its
// next deadline and descriptor when the program rests.
class Device {
 public:
  virtual ~Device() = default;
  // Moves pending input and output along up to now (terminal bytes into the key buffer,
  // line bytes into a UART).
  virtual void CatchUp(Micros now) = 0;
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
