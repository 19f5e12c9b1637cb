#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <vector>

#include "platform/device.h"
#include "platform/pc.h"

namespace stentor {

// One register access as the UART saw it, with the CPU's interrupt flag and the 8259 mask at
// that moment.
struct UartAccess {
  enum class Kind { Read, Write };
  Kind kind;
  std::uint16_t offset;
  std::uint8_t value;
  bool interruptsOn = true;
  std::uint8_t picMask = 0;

  // Compares what was accessed, not the context.
  bool operator==(const UartAccess& other) const {
    return kind == other.kind && offset == other.offset && value == other.value;
  }
};

inline UartAccess Rd(std::uint16_t offset, std::uint8_t value) {
  return {UartAccess::Kind::Read, offset, value};
}
inline UartAccess Wr(std::uint16_t offset, std::uint8_t value) {
  return {UartAccess::Kind::Write, offset, value};
}

inline void PrintTo(const UartAccess& a, std::ostream* os) {
  *os << (a.kind == UartAccess::Kind::Read ? "R" : "W") << "(+" << a.offset << ", 0x" << std::hex
      << int{a.value} << std::dec << ")";
}

// A UART that records every register access in order and answers as the test sets it:
// interrupt identification from a queue (then "none pending"), line status with the
// transmitter held busy for a number of reads, and a received byte that raises the IRQ line
// until the receive buffer is read.
class RecordingUart final : public PortDevice {
 public:
  static constexpr std::uint8_t kIdle = 0x60;  // holding and shift registers empty

  RecordingUart(Pc& pc, std::uint16_t base, int irq) : pc_(pc), irq_(irq) {
    pc.MapPorts(base, 8, *this);
  }
  ~RecordingUart() override { pc_.UnmapPorts(*this); }
  RecordingUart(const RecordingUart&) = delete;
  RecordingUart& operator=(const RecordingUart&) = delete;

  std::uint8_t ReadPort(std::uint16_t offset) override {
    const std::uint8_t value = Answer(offset);
    Record(UartAccess::Kind::Read, offset, value);
    return value;
  }

  void WritePort(std::uint16_t offset, std::uint8_t value) override {
    Record(UartAccess::Kind::Write, offset, value);
    if (offset < written_.size()) written_[offset] = value;
  }

  // A byte arrives: RBR holds it and the IRQ line rises.
  void Receive(std::uint8_t byte) {
    receiveBuffer_ = byte;
    pc_.SetIrqLine(irq_, true);
  }
  void QueueInterruptIds(std::vector<std::uint8_t> ids) { ids_.assign(ids.begin(), ids.end()); }
  void SetLineStatus(std::uint8_t lsr) { lineStatus_ = lsr; }
  // The next reads of line status show the holding register full, then it empties.
  void HoldTransmitterFor(int reads) { busyReads_ = reads; }
  // Runs at every read of line status (a byte arriving while the program polls).
  void OnLineStatusRead(std::function<void()> action) { onLineStatus_ = std::move(action); }

  const std::vector<UartAccess>& Accesses() const { return accesses_; }
  void ClearAccesses() { accesses_.clear(); }
  // The value last written at an offset (IER and the divisor's high byte share offset 1).
  std::uint8_t Written(std::uint16_t offset) const { return written_[offset]; }

 private:
  std::uint8_t Answer(std::uint16_t offset) {
    switch (offset) {
      case 0:
        pc_.SetIrqLine(irq_, false);
        return receiveBuffer_;
      case 2: {
        if (ids_.empty()) return 0x01;
        const std::uint8_t id = ids_.front();
        ids_.pop_front();
        return id;
      }
      case 5:
        if (onLineStatus_) onLineStatus_();
        if (busyReads_ > 0) {
          --busyReads_;
          return static_cast<std::uint8_t>(lineStatus_ & ~0x60);
        }
        return lineStatus_;
      default:
        return 0x00;
    }
  }

  void Record(UartAccess::Kind kind, std::uint16_t offset, std::uint8_t value) {
    accesses_.push_back({kind, offset, value, pc_.InterruptsEnabled(), pc_.Pic().Mask()});
  }

  Pc& pc_;
  int irq_;
  std::uint8_t receiveBuffer_ = 0;
  std::uint8_t lineStatus_ = kIdle;
  int busyReads_ = 0;
  std::deque<std::uint8_t> ids_;
  std::function<void()> onLineStatus_;
  std::vector<UartAccess> accesses_;
  std::array<std::uint8_t, 8> written_{};
};

}  // namespace stentor
