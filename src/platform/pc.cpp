#include "platform/pc.h"

#include <algorithm>

namespace stentor {

Pc::Pc(Clock& clock, std::filesystem::path currentDirectory)
    : clock_(clock), dos_(std::move(currentDirectory)) {
  // The BIOS's own handlers for the hardware IRQs: acknowledge and return.
  for (int irq = 0; irq < 8; ++irq) {
    vectors_[Pic8259::kVectorBase + irq] = [this] {
      pic_.WritePort(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
    };
  }
}

void Pc::AddDevice(Device& device) {
  devices_.push_back(&device);
}

void Pc::RemoveDevice(Device& device) {
  std::erase(devices_, &device);
}

void Pc::UnmapPorts(PortDevice& device) {
  std::erase_if(ports_, [&device](const PortRange& r) { return r.device == &device; });
}

void Pc::RemoveScreenHost(ScreenHost& host) {
  if (screen_ == &host) screen_ = &defaultScreen_;
}

void Pc::MapPorts(std::uint16_t base, std::uint16_t count, PortDevice& device) {
  std::erase_if(ports_, [base](const PortRange& r) { return r.base == base; });
  ports_.push_back({base, count, &device});
}

PortDevice* Pc::DeviceAt(std::uint16_t port, std::uint16_t* offset) const {
  for (const PortRange& range : ports_) {
    if (port >= range.base && port < range.base + range.count) {
      *offset = static_cast<std::uint16_t>(port - range.base);
      return range.device;
    }
  }
  return nullptr;
}

std::uint8_t Pc::In(std::uint16_t port) {
  CatchUpDevices(true);
  std::uint8_t value = 0xFF;
  if (port == Pic8259::kCommandPort || port == Pic8259::kMaskPort) {
    value = pic_.ReadPort(port);
  } else {
    std::uint16_t offset = 0;
    if (PortDevice* device = DeviceAt(port, &offset)) value = device->ReadPort(offset);
  }
  DeliverInterrupts();
  return value;
}

void Pc::Out(std::uint16_t port, std::uint8_t value) {
  Service();
  if (port == Pic8259::kCommandPort || port == Pic8259::kMaskPort) {
    pic_.WritePort(port, value);
  } else {
    std::uint16_t offset = 0;
    if (PortDevice* device = DeviceAt(port, &offset)) device->WritePort(offset, value);
  }
  DeliverInterrupts();
}

void Pc::EnableInterrupts() {
  interruptsEnabled_ = true;
  DeliverInterrupts();
}

void Pc::SetIrqLine(int irq, bool raised) {
  pic_.SetLine(irq, raised);
}

std::uint16_t Pc::BiosWord(std::uint16_t offset) const {
  if (offset + 1u >= biosData_.size()) return 0;
  return static_cast<std::uint16_t>(biosData_[offset] | biosData_[offset + 1u] << 8);
}

void Pc::SetBiosWord(std::uint16_t offset, std::uint16_t value) {
  if (offset + 1u >= biosData_.size()) return;
  biosData_[offset] = static_cast<std::uint8_t>(value & 0xFF);
  biosData_[offset + 1u] = static_cast<std::uint8_t>(value >> 8);
}

bool Pc::KeyReady() {
  Service();
  return keyboard_.Available();
}

BiosKey Pc::ReadKey() {
  while (!KeyReady()) ReleaseTimeSlice();
  return keyboard_.Pop();
}

std::uint8_t Pc::ShiftFlags() {
  Service();
  return keyboard_.ShiftFlags();
}

bool Pc::TakeBreak() {
  Service();
  return keyboard_.TakeBreak();
}

MousePresses Pc::LeftPresses() {
  Service();
  return mouse_.TakeLeftPresses();
}

TimeOfDay Pc::Time() {
  Service();
  return utc_ ? clock_.Utc().time : clock_.Time();
}

DosDate Pc::Date() {
  Service();
  return utc_ ? clock_.Utc().date : clock_.Date();
}

CivilTime Pc::Utc() {
  Service();
  return clock_.Utc();
}

Micros Pc::Monotonic() {
  Service();
  return clock_.Monotonic();
}

void Pc::Delay(int milliseconds) {
  const Micros until = clock_.Monotonic() + static_cast<Micros>(milliseconds) * 1000;
  while (clock_.Monotonic() < until) RestUntil(until);
  Service();
}

void Pc::ReleaseTimeSlice() {
  RestUntil(clock_.NextSecond());
}

void Pc::AwaitDevice() {
  Micros deadline = kNoDeadline;
  for (const Device* device : devices_) deadline = std::min(deadline, device->NextDeadline());
  if (deadline == kNoDeadline || inInterrupt_) {
    CatchUp();
    return;
  }
  RestUntil(deadline);
}

void Pc::RestUntil(Micros deadline) {
  std::vector<int>& fds = restFds_;  // kept from rest to rest
  fds.clear();
  for (Device* device : devices_) {
    deadline = std::min(deadline, device->NextDeadline());
    if (const int fd = device->WaitFd(); fd >= 0) fds.push_back(fd);
    device->BeforeRest();
  }
  // A rest whose deadline has come already waits for nothing: the devices catch up as in a
  // busy pass, looking at their descriptors when a look is due, not at every such rest.
  const bool due = deadline <= clock_.Monotonic();
  restedQuietly_ = !clock_.WaitUntil(deadline, fds);
  catchingUpAfterRest_ = true;
  // A device may end the program from its catch-up: what the rest found holds for it alone.
  struct Guard {
    Pc& pc;
    ~Guard() { pc.restedQuietly_ = pc.catchingUpAfterRest_ = false; }
  } guard{*this};
  CatchUpDevices(due);
}

void Pc::Service() {
  CatchUpDevices(true);
}

void Pc::CatchUp() {
  CatchUpDevices(false);
}

void Pc::CatchUpDevices(bool busy) {
  if (catchingUp_) return;
  {
    // A device may end the program from here (a signal); the flag must not stay set for the
    // exit chain, which still needs its devices.
    struct Guard {
      bool& flag;
      ~Guard() { flag = false; }
    } guard{catchingUp_};
    catchingUp_ = true;
    const Micros now = clock_.Monotonic();
    // By index: a device may take itself off the PC while it catches up.
    for (std::size_t i = 0; i < devices_.size(); ++i) {
      if (busy) {
        devices_[i]->CatchUpBusy(now);
      } else {
        devices_[i]->CatchUp(now);
      }
    }
  }
  DeliverInterrupts();
}

void Pc::DeliverInterrupts() {
  if (inInterrupt_) return;
  while (interruptsEnabled_) {
    const auto irq = pic_.PendingIrq();
    if (!irq) return;
    pic_.Acknowledge(*irq);
    // A copy, so that a handler may set its own vector while it runs.
    const InterruptVector vector = vectors_[Pic8259::kVectorBase + *irq];
    if (!vector) {
      // No handler to run and none to end the interrupt: drop it rather than leave it in
      // service, which would shut out this IRQ and every lower-priority one for good.
      pic_.WritePort(Pic8259::kCommandPort,
                     static_cast<std::uint8_t>(Pic8259::kSpecificEndOfInterrupt + *irq));
      continue;
    }
    RunHandler(vector);
  }
}

void Pc::RunHandler(const InterruptVector& vector) {
  // The CPU clears the interrupt flag for the handler; IRET sets it again.
  interruptsEnabled_ = false;
  inInterrupt_ = true;
  vector();
  inInterrupt_ = false;
  interruptsEnabled_ = true;
}

}  // namespace stentor
