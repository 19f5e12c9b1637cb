#include "platform/uart8250.h"

#include <algorithm>

#include "platform/pc.h"

namespace stentor {

Uart8250::Uart8250(Pc& pc, int irq, std::unique_ptr<Line> line)
    : pc_(pc), irq_(irq), line_(std::move(line)), applied_(Settings()) {}

Uart8250::~Uart8250() {
  line_->Close();
  pc_.UnmapPorts(*this);
  pc_.RemoveDevice(*this);
}

LineSettings Uart8250::Settings() const {
  LineSettings settings;
  settings.divisor = divisor_;
  settings.dataBits = 5 + (lcr_ & Lcr::kWordLength);
  settings.longStop = (lcr_ & Lcr::kLongStop) != 0;
  if (lcr_ & Lcr::kParityEnable) {
    const bool even = (lcr_ & Lcr::kEvenParity) != 0;
    if (lcr_ & Lcr::kStickParity) {
      settings.parity = even ? LineParity::Space : LineParity::Mark;
    } else {
      settings.parity = even ? LineParity::Even : LineParity::Odd;
    }
  }
  return settings;
}

Micros Uart8250::Now() const {
  return pc_.ClockSource().Monotonic();
}

// Device side.

void Uart8250::CatchUp(Micros now) {
  now_ = now;
  line_->CatchUp(now);
  Advance(now);
  if (WatchesInputs()) LatchModemInputs();
  UpdateIrq();
}

void Uart8250::CatchUpBusy(Micros now) {
  now_ = now;
  line_->CatchUpBusy(now);
  Advance(now);
  UpdateIrq();
}

Micros Uart8250::NextDeadline() const {
  Micros deadline = std::min(shifting_ ? shiftDoneAt_ : kNoDeadline, backlogUntil_);
  if (line_->IsOpen()) deadline = std::min(deadline, line_->NextLook());
  if (!dataReady_ && line_->IsOpen()) {
    if (line_->InputPending()) {
      deadline = std::min(deadline, line_->Untimed() ? nextReceiveAt_ : now_);
    } else {
      deadline = std::min(deadline, line_->NextInputAt());
    }
  }
  return deadline;
}

int Uart8250::WaitFd() const {
  return line_->WaitFd();
}

void Uart8250::Advance(Micros now) {
  AdvanceTransmitter(now);
  DeliverReceived(now);
  if (backlogUntil_ <= now) backlogUntil_ = kNoDeadline;
}

void Uart8250::AdvanceTransmitter(Micros now) {
  while (shifting_ && shiftDoneAt_ <= now) {
    line_->Send(shift_);
    shifting_ = false;
    if (holdingFull_) {
      holdingFull_ = false;
      StartShift(holding_, shiftDoneAt_);
    }
  }
}

void Uart8250::StartShift(std::uint8_t byte, Micros start) {
  shift_ = byte;
  shifting_ = true;
  shiftDoneAt_ = start + CharacterTime(Settings());
  holdingEmptyInterrupt_ = true;
}

void Uart8250::DeliverReceived(Micros now) {
  if (dataReady_ || !line_->IsOpen() || !line_->InputPending()) return;
  const bool untimed = line_->Untimed();
  if (untimed && now < nextReceiveAt_) return;
  const auto byte = line_->Receive();
  if (!byte) return;
  rbr_ = static_cast<std::uint8_t>(*byte & DataMask());
  dataReady_ = true;
  if (untimed) {
    // Keep to the character rate; after a pause the next character starts from now.
    const Micros characterTime = CharacterTime(Settings());
    const Micros from = now - nextReceiveAt_ < characterTime ? nextReceiveAt_ : now;
    nextReceiveAt_ = from + characterTime;
  }
}

std::uint8_t Uart8250::PendingInterrupt() const {
  // The chip's priority, highest first; the line-status interrupt never fires, since no line
  // error is ever reported.
  if ((ier_ & Ier::kReceivedData) && dataReady_) return Iir::kReceivedData;
  if ((ier_ & Ier::kHoldingEmpty) && holdingEmptyInterrupt_) return Iir::kHoldingEmpty;
  if ((ier_ & Ier::kModemStatus) && msrDeltas_ != 0) return Iir::kModemStatus;
  return Iir::kNonePending;
}

void Uart8250::UpdateIrq() {
  // With OUT2 off the card leaves the bus line alone, so UARTs sharing an IRQ do not fight.
  const bool raised = (mcr_ & Mcr::kOut2) && PendingInterrupt() != Iir::kNonePending;
  if (raised == irqRaised_) return;
  irqRaised_ = raised;
  pc_.SetIrqLine(irq_, raised);
}

// Program side.

std::uint8_t Uart8250::ReadPort(std::uint16_t offset) {
  Advance(Now());
  std::uint8_t value = 0xFF;  // offset 7: the 8250 has no scratch register
  switch (static_cast<UartRegister>(offset)) {
    case UartRegister::Data:
      value = DivisorLatch() ? static_cast<std::uint8_t>(divisor_ & 0xFF) : ReadReceiveBuffer();
      break;
    case UartRegister::InterruptEnable:
      value = DivisorLatch() ? static_cast<std::uint8_t>(divisor_ >> 8) : ier_;
      break;
    case UartRegister::InterruptId:
      value = ReadInterruptId();
      break;
    case UartRegister::LineControl:
      value = lcr_;
      break;
    case UartRegister::ModemControl:
      value = mcr_;
      break;
    case UartRegister::LineStatus:
      value = ReadLineStatus();
      break;
    case UartRegister::ModemStatus:
      value = ReadModemStatus();
      break;
  }
  UpdateIrq();
  return value;
}

void Uart8250::WritePort(std::uint16_t offset, std::uint8_t value) {
  Advance(Now());
  switch (static_cast<UartRegister>(offset)) {
    case UartRegister::Data:
      if (DivisorLatch()) {
        WriteDivisor(offset, value);
      } else {
        WriteHolding(value);
      }
      break;
    case UartRegister::InterruptEnable:
      if (DivisorLatch()) {
        WriteDivisor(offset, value);
      } else {
        WriteInterruptEnable(value);
      }
      break;
    case UartRegister::LineControl:
      WriteLineControl(value);
      break;
    case UartRegister::ModemControl:
      WriteModemControl(value);
      break;
    default:
      break;  // identification and the status registers are read only
  }
  UpdateIrq();
}

std::uint8_t Uart8250::ReadReceiveBuffer() {
  dataReady_ = false;
  return rbr_;
}

std::uint8_t Uart8250::ReadInterruptId() {
  const std::uint8_t id = PendingInterrupt();
  // Reading the identification clears the holding-empty interrupt; the others clear when
  // their cause is dealt with (RBR read, MSR read).
  if (id == Iir::kHoldingEmpty) holdingEmptyInterrupt_ = false;
  return id;
}

std::uint8_t Uart8250::ReadLineStatus() {
  // No overrun, parity, framing or break bits: bytes wait on the line instead of overrunning,
  // and the lines report no errors.
  std::uint8_t value = dataReady_ ? Lsr::kDataReady : 0;
  if (!holdingFull_ && !DeviceBacklogged()) {
    value |= Lsr::kHoldingEmpty;
    if (!shifting_) value |= Lsr::kTransmitterEmpty;
  }
  return value;
}

bool Uart8250::DeviceBacklogged() {
  // A device slower than the model (an adapter's latency, a rate it rounded) must not let the
  // program run ahead of the real line: hold THRE low while its queue holds more than a byte.
  const std::size_t backlog = line_->OutputBacklog();
  if (backlog <= 1) {
    backlogUntil_ = kNoDeadline;
    return false;
  }
  backlogUntil_ = Now() + static_cast<Micros>(backlog - 1) * CharacterTime(Settings());
  return true;
}

// A line whose inputs cost nothing to read is looked at in every catch-up, so that an input
// that changes and changes back between two reads of MSR leaves its delta. One whose inputs
// cost a system call is read when MSR is, and in catch-ups only while the modem-status
// interrupt is enabled, which must come when an input changes.
bool Uart8250::WatchesInputs() const {
  return !line_->InputsCostly() || (ier_ & Ier::kModemStatus) != 0;
}

void Uart8250::LatchModemInputs() {
  if (!line_->IsOpen()) return;
  const ModemInputs inputs = line_->Inputs();
  if (inputs == lastInputs_) return;
  if (inputs.cts != lastInputs_.cts) msrDeltas_ |= Msr::kDeltaCts;
  if (inputs.dsr != lastInputs_.dsr) msrDeltas_ |= Msr::kDeltaDsr;
  if (lastInputs_.ri && !inputs.ri) msrDeltas_ |= Msr::kTrailingRi;
  if (inputs.dcd != lastInputs_.dcd) msrDeltas_ |= Msr::kDeltaDcd;
  lastInputs_ = inputs;
}

std::uint8_t Uart8250::ReadModemStatus() {
  LatchModemInputs();
  std::uint8_t value = msrDeltas_;
  msrDeltas_ = 0;  // reading the register clears the deltas
  if (lastInputs_.cts) value |= Msr::kCts;
  if (lastInputs_.dsr) value |= Msr::kDsr;
  if (lastInputs_.ri) value |= Msr::kRi;
  if (lastInputs_.dcd) value |= Msr::kDcd;
  return value;
}

void Uart8250::WriteHolding(std::uint8_t value) {
  holdingEmptyInterrupt_ = false;
  // The chip sends only the programmed number of data bits.
  const auto byte = static_cast<std::uint8_t>(value & DataMask());
  if (!shifting_) {
    StartShift(byte, Now());
    return;
  }
  holding_ = byte;  // a byte written over a full holding register replaces it, as on the chip
  holdingFull_ = true;
}

void Uart8250::WriteInterruptEnable(std::uint8_t value) {
  const bool holdingEmptyEnabled =
      !(ier_ & Ier::kHoldingEmpty) && (value & Ier::kHoldingEmpty) != 0;
  const bool modemStatusEnabled = !(ier_ & Ier::kModemStatus) && (value & Ier::kModemStatus) != 0;
  ier_ = value & Ier::kWritable;
  // An input of a line not watched in catch-ups that changed since MSR was last read raises
  // the interrupt as soon as it is enabled.
  if (modemStatusEnabled && line_->InputsCostly()) LatchModemInputs();
  if (holdingEmptyEnabled && !holdingFull_) holdingEmptyInterrupt_ = true;
  EndUseIfClosed();
}

void Uart8250::WriteLineControl(std::uint8_t value) {
  lcr_ = value;
  BeginUse();
  if (DivisorLatch()) return;
  if (!lineOpened_) {
    OpenLine();
    return;
  }
  const LineSettings settings = Settings();
  if (settings == applied_) return;
  applied_ = settings;
  line_->Configure(settings);
}

void Uart8250::WriteModemControl(std::uint8_t value) {
  mcr_ = value & Mcr::kWritable;
  if (mcr_ != 0) BeginUse();
  if (inUse_ && !lineOpened_ && !DivisorLatch()) OpenLine();
  if (lineOpened_ && Wires() != appliedWires_) {
    appliedWires_ = Wires();
    line_->SetWires(appliedWires_);
  }
  EndUseIfClosed();
}

void Uart8250::WriteDivisor(std::uint16_t offset, std::uint8_t value) {
  if (offset == static_cast<std::uint16_t>(UartRegister::Data)) {
    divisor_ = static_cast<std::uint16_t>((divisor_ & 0xFF00) | value);
  } else {
    divisor_ = static_cast<std::uint16_t>((divisor_ & 0x00FF) | value << 8);
  }
  BeginUse();
}

void Uart8250::BeginUse() {
  inUse_ = true;
}

void Uart8250::OpenLine() {
  lineOpened_ = true;
  applied_ = Settings();
  appliedWires_ = Wires();
  line_->Open(applied_, appliedWires_);
  lastInputs_ = line_->Inputs();
  msrDeltas_ = 0;
}

void Uart8250::EndUseIfClosed() {
  if (!inUse_ || mcr_ != 0 || ier_ != 0) return;
  inUse_ = false;
  if (!lineOpened_) return;
  lineOpened_ = false;
  line_->Close();
}

ModemWires Uart8250::Wires() const {
  return {.dtr = (mcr_ & Mcr::kDtr) != 0, .rts = (mcr_ & Mcr::kRts) != 0};
}

std::uint8_t Uart8250::DataMask() const {
  return static_cast<std::uint8_t>((1u << Settings().dataBits) - 1);
}

}  // namespace stentor
