#pragma once

#include <cstdint>
#include <memory>

#include "platform/device.h"
#include "platform/lines/line.h"

namespace stentor {

class Pc;

// The 8250 UART of a PC serial card, wired to a line.
//
// Registers as the chip has them; framing and rate go to the line when line control is
// written with the divisor latch deselected, DTR and RTS when modem control is written. OUT2
// gates the interrupt output onto the bus, as on PC cards; UpdateIrq alone drives the IRQ.
//
// Transmit has the holding register and the shift register: a byte written while the shift
// register is idle moves there at once, and the shift register takes one character time on
// the monotonic clock before the byte goes to the line. So THRE is 0 only while a byte waits
// behind another (or while a device's own output queue holds more than a byte).
//
// Receive holds one byte in RBR; the next one waits on the line until RBR is read (no
// overruns). A line without timing of its own delivers no faster than the character rate.
//
// The port is in use once the program starts to program the UART (a write to line control,
// the divisor latch, or a non-zero modem control); its line is opened, with the rate and
// framing the registers then hold, at the first such write that leaves the divisor latch
// deselected, so a real device never sees a rate or framing half programmed. The line is
// closed when the program closes the port: modem control and interrupt enable both written
// to 0. A line that could not be opened or went away is tried again at the next such start.
//
// Interrupts come from one priority list (received data, holding register empty, modem
// status), which gives both the identification register and the IRQ line. The modem-status
// delta bits latch whenever a line input changes and clear when MSR is read.
//
// Where the model departs from the chip: no overrun, parity, framing or break is ever
// reported, so the line-status interrupt never fires; the chip's own loopback mode (MCR bit
// 4) and the break bit of line control are kept but do nothing. A line whose inputs cost a
// system call to read (a serial device) is read when MSR is and, while the modem-status
// interrupt is enabled, at every catch-up; with that interrupt off, an input that changes and
// changes back between two reads of MSR leaves no delta.
class Uart8250 final : public Device, public PortDevice {
 public:
  static constexpr std::uint16_t kPortCount = 8;

  // Register offsets from the base. Data and InterruptEnable are the divisor latch's low and
  // high byte while line control selects the latch.
  enum class UartRegister : std::uint8_t {
    Data = 0,  // RBR on read, THR on write
    InterruptEnable = 1,
    InterruptId = 2,
    LineControl = 3,
    ModemControl = 4,
    LineStatus = 5,
    ModemStatus = 6,
  };

  struct Ier {
    static constexpr std::uint8_t kReceivedData = 0x01;
    static constexpr std::uint8_t kHoldingEmpty = 0x02;
    static constexpr std::uint8_t kLineStatus = 0x04;
    static constexpr std::uint8_t kModemStatus = 0x08;
    static constexpr std::uint8_t kWritable = 0x0F;
  };
  struct Iir {
    static constexpr std::uint8_t kNonePending = 0x01;
    static constexpr std::uint8_t kModemStatus = 0x00;
    static constexpr std::uint8_t kHoldingEmpty = 0x02;
    static constexpr std::uint8_t kReceivedData = 0x04;
  };
  struct Lcr {
    static constexpr std::uint8_t kWordLength = 0x03;  // 5 + value data bits
    static constexpr std::uint8_t kLongStop = 0x04;
    static constexpr std::uint8_t kParityEnable = 0x08;
    static constexpr std::uint8_t kEvenParity = 0x10;
    static constexpr std::uint8_t kStickParity = 0x20;
    static constexpr std::uint8_t kBreak = 0x40;
    static constexpr std::uint8_t kDivisorLatch = 0x80;
  };
  struct Mcr {
    static constexpr std::uint8_t kDtr = 0x01;
    static constexpr std::uint8_t kRts = 0x02;
    static constexpr std::uint8_t kOut1 = 0x04;
    static constexpr std::uint8_t kOut2 = 0x08;
    static constexpr std::uint8_t kLoop = 0x10;
    static constexpr std::uint8_t kWritable = 0x1F;
  };
  struct Lsr {
    static constexpr std::uint8_t kDataReady = 0x01;
    static constexpr std::uint8_t kHoldingEmpty = 0x20;
    static constexpr std::uint8_t kTransmitterEmpty = 0x40;
  };
  struct Msr {
    static constexpr std::uint8_t kDeltaCts = 0x01;
    static constexpr std::uint8_t kDeltaDsr = 0x02;
    static constexpr std::uint8_t kTrailingRi = 0x04;
    static constexpr std::uint8_t kDeltaDcd = 0x08;
    static constexpr std::uint8_t kCts = 0x10;
    static constexpr std::uint8_t kDsr = 0x20;
    static constexpr std::uint8_t kRi = 0x40;
    static constexpr std::uint8_t kDcd = 0x80;
  };

  Uart8250(Pc& pc, int irq, std::unique_ptr<Line> line);
  ~Uart8250() override;
  Uart8250(const Uart8250&) = delete;
  Uart8250& operator=(const Uart8250&) = delete;

  void CatchUp(Micros now) override;
  void CatchUpBusy(Micros now) override;
  Micros NextDeadline() const override;
  int WaitFd() const override;

  std::uint8_t ReadPort(std::uint16_t offset) override;
  void WritePort(std::uint16_t offset, std::uint8_t value) override;

  Line& AttachedLine() { return *line_; }
  const Line& AttachedLine() const { return *line_; }
  int Irq() const { return irq_; }
  // The interrupt output as it reaches the bus.
  bool IrqRaised() const { return irqRaised_; }
  // Framing and rate as the registers hold them now.
  LineSettings Settings() const;

 private:
  Micros Now() const;
  void Advance(Micros now);
  void AdvanceTransmitter(Micros now);
  void StartShift(std::uint8_t byte, Micros start);
  void DeliverReceived(Micros now);
  void UpdateIrq();
  // The identification of the highest-priority interrupt pending (kNonePending for none): the
  // IIR reads it, and the IRQ line is raised while there is one.
  std::uint8_t PendingInterrupt() const;
  // Takes the line's modem inputs, latching a delta bit for each that changed.
  void LatchModemInputs();
  // Whether a catch-up takes the modem inputs.
  bool WatchesInputs() const;
  bool DeviceBacklogged();

  std::uint8_t ReadReceiveBuffer();
  std::uint8_t ReadInterruptId();
  std::uint8_t ReadLineStatus();
  std::uint8_t ReadModemStatus();
  void WriteHolding(std::uint8_t value);
  void WriteInterruptEnable(std::uint8_t value);
  void WriteLineControl(std::uint8_t value);
  void WriteModemControl(std::uint8_t value);
  void WriteDivisor(std::uint16_t offset, std::uint8_t value);

  void BeginUse();
  void OpenLine();
  void EndUseIfClosed();
  ModemWires Wires() const;
  std::uint8_t DataMask() const;
  bool DivisorLatch() const { return (lcr_ & Lcr::kDivisorLatch) != 0; }

  Pc& pc_;
  int irq_;
  std::unique_ptr<Line> line_;

  std::uint8_t ier_ = 0;
  std::uint8_t lcr_ = 0;
  std::uint8_t mcr_ = 0;
  std::uint16_t divisor_ = 12;  // the latch has no reset value; the program sets it
  LineSettings applied_;        // what the line was last given
  ModemWires appliedWires_;

  std::uint8_t holding_ = 0;
  bool holdingFull_ = false;
  std::uint8_t shift_ = 0;
  bool shifting_ = false;
  Micros shiftDoneAt_ = 0;
  bool holdingEmptyInterrupt_ = false;
  Micros backlogUntil_ = kNoDeadline;  // estimated end of a device's output queue

  std::uint8_t rbr_ = 0;
  bool dataReady_ = false;
  Micros nextReceiveAt_ = 0;

  ModemInputs lastInputs_;
  std::uint8_t msrDeltas_ = 0;  // MSR's delta bits since it was last read
  bool inUse_ = false;          // the program has started to program the UART
  bool lineOpened_ = false;     // and the line has been opened for this use
  bool irqRaised_ = false;
  Micros now_ = 0;
};

}  // namespace stentor
