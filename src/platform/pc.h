#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/device.h"
#include "platform/dos.h"
#include "platform/dos_clock.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/pic8259.h"
#include "platform/screen_host.h"
#include "platform/video_memory.h"

namespace stentor {

// An interrupt vector as DOS hands it out (INT 21h functions 35h and 25h): the handler it
// leads to. A saved vector is set back as it was.
using InterruptVector = std::function<void()>;

// The PC the program runs on: video memory, BIOS keyboard and mouse, the clock, the CPU's
// interrupt flag and vectors, the I/O ports with the 8259 and the devices mapped there, the
// BIOS data area's COM table, and DOS.
//
// Interrupts happen on the program's own thread: every service below first lets the devices
// catch up and then delivers pending IRQs, so received bytes keep landing while the program
// polls, waits or pauses.
class Pc final : public DosClock {
 public:
  static constexpr std::uint16_t kBiosComTable = 0x0000;  // offset in segment 0x0040

  Pc(Clock& clock, std::filesystem::path currentDirectory);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  // Wiring, done by main or a test before the program runs. Whatever registers itself here
  // takes itself off again in its destructor.
  void AddDevice(Device& device);
  void RemoveDevice(Device& device);
  // Takes a device for good: the PC owns it and destroys it with itself, first of all its
  // parts.
  void Own(std::unique_ptr<Device> device) { owned_.push_back(std::move(device)); }
  void MapPorts(std::uint16_t base, std::uint16_t count, PortDevice& device);
  void UnmapPorts(PortDevice& device);
  void SetScreenHost(ScreenHost& host) { screen_ = &host; }
  // The host goes away: the screen falls back to the PC's own record of plain output.
  void RemoveScreenHost(ScreenHost& host);

  // I/O ports. An address with no device reads 0xFF and ignores writes.
  std::uint8_t In(std::uint16_t port);
  void Out(std::uint16_t port, std::uint8_t value);

  // CPU.
  void DisableInterrupts() { interruptsEnabled_ = false; }
  void EnableInterrupts();
  bool InterruptsEnabled() const { return interruptsEnabled_; }
  InterruptVector GetVector(std::uint8_t number) const { return vectors_[number]; }
  void SetVector(std::uint8_t number, InterruptVector vector) {
    vectors_[number] = std::move(vector);
  }
  void SetIrqLine(int irq, bool raised);

  // BIOS data area, segment 0x0040.
  std::uint16_t BiosWord(std::uint16_t offset) const;
  void SetBiosWord(std::uint16_t offset, std::uint16_t value);

  // BIOS keyboard and the mouse driver.
  bool KeyReady();
  // Waits for a key when none is there (INT 16h function 0).
  BiosKey ReadKey();
  std::uint8_t ShiftFlags();
  bool TakeBreak();
  MousePresses LeftPresses();

  // The clock (DosClock) and waiting.
  TimeOfDay Time() override;
  DosDate Date() override;
  CivilTime Utc() override;
  void SetUtc(bool utc) override { utc_ = utc; }
  bool KeepsUtc() const override { return utc_; }
  Micros Monotonic() override;
  // Waits this many milliseconds; devices and interrupts go on meanwhile.
  void Delay(int milliseconds);
  // The program has nothing to do: rest until input, a device deadline or the next clock
  // second (DOS's idle call, INT 2Fh function 1680h).
  void ReleaseTimeSlice();
  // The program waits for a device it polls (the transmitter's holding register): rests
  // until the next moment a device has something to do, or input comes. Returns at once when
  // no device has such a moment (one without timing of its own changes only when it is read)
  // and inside an interrupt handler, which must not wait.
  void AwaitDevice();

  // Lets the devices catch up and delivers pending interrupts. The services do this too, as
  // a busy catch-up (Device::CatchUpBusy); this and the end of every rest look at everything.
  void CatchUp();

  VideoMemory& Video() { return video_; }
  BiosKeyboard& Keyboard() { return keyboard_; }
  Mouse& MouseDriver() { return mouse_; }
  Pic8259& Pic() { return pic_; }
  Dos& DosServices() { return dos_; }
  // The clock services alone, for what needs the time and no more of the PC.
  DosClock& ClockServices() { return *this; }
  Clock& ClockSource() { return clock_; }
  // While the devices catch up after a rest: the rest ended at its deadline with none of their
  // descriptors readable, so a device that waited on one need not look at it.
  bool RestedQuietly() const { return restedQuietly_; }
  // The same for one descriptor: the rest watched it and it was not readable at the rest's end.
  bool RestLeftQuiet(int fd) const { return catchingUpAfterRest_ && clock_.LeftQuiet(fd); }
  ScreenHost& Screen() { return *screen_; }

 private:
  struct PortRange {
    std::uint16_t base;
    std::uint16_t count;
    PortDevice* device;
  };

  void Service();
  void CatchUpDevices(bool busy);
  void DeliverInterrupts();
  void RunHandler(const InterruptVector& vector);
  void RestUntil(Micros deadline);
  PortDevice* DeviceAt(std::uint16_t port, std::uint16_t* offset) const;

  Clock& clock_;
  bool utc_ = false;
  Dos dos_;
  VideoMemory video_;
  BiosKeyboard keyboard_;
  Mouse mouse_;
  Pic8259 pic_;
  RecordingScreenHost defaultScreen_;
  ScreenHost* screen_ = &defaultScreen_;
  std::array<InterruptVector, 256> vectors_{};
  std::array<std::uint8_t, 256> biosData_{};
  std::vector<Device*> devices_;
  std::vector<PortRange> ports_;
  std::vector<std::unique_ptr<Device>> owned_;  // last: destroyed while the rest is there
  bool interruptsEnabled_ = true;
  bool catchingUp_ = false;
  bool restedQuietly_ = false;
  bool catchingUpAfterRest_ = false;
  std::vector<int> restFds_;
  bool inInterrupt_ = false;
};

}  // namespace stentor
