#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/uart8250.h"
#include "support/test_line.h"

namespace stentor {

// A UART on a PC with a manual clock, wired to a test line (or another line a test attaches).
class UartFixture : public ::testing::Test {
 protected:
  using Reg = Uart8250::UartRegister;
  static constexpr int kIrq = 4;
  static constexpr std::uint16_t kBase = 0x3F8;
  static constexpr std::uint16_t kDivisor45 = 2560;
  static constexpr std::uint8_t kBaudot = 0x04;   // 5N1.5
  static constexpr std::uint8_t kAscii = 0x03;    // 8N1
  static constexpr Micros kBaudotAt45 = 166'667;  // 7.5 bits of 22.2 ms

  UartFixture() : pc_(clock_, std::filesystem::temp_directory_path()) {
    Attach(std::make_unique<TestLine>());
  }

  void Attach(std::unique_ptr<Line> line) {
    if (uart_) pc_.RemoveDevice(*uart_);
    line_ = dynamic_cast<TestLine*>(line.get());
    uart_ = std::make_unique<Uart8250>(pc_, kIrq, std::move(line));
    pc_.MapPorts(kBase, Uart8250::kPortCount, *uart_);
    pc_.AddDevice(*uart_);
  }

  std::uint8_t Read(Reg reg) { return uart_->ReadPort(static_cast<std::uint16_t>(reg)); }
  void Write(Reg reg, std::uint8_t value) {
    uart_->WritePort(static_cast<std::uint16_t>(reg), value);
  }

  // Divisor high byte first, as the driver writes it, then the framing.
  void Program(std::uint16_t divisor, std::uint8_t lineControl) {
    Write(Reg::LineControl, Uart8250::Lcr::kDivisorLatch);
    Write(Reg::InterruptEnable, static_cast<std::uint8_t>(divisor >> 8));
    Write(Reg::Data, static_cast<std::uint8_t>(divisor & 0xFF));
    Write(Reg::LineControl, lineControl);
  }

  // The driver's open: rate, framing, DTR + RTS + OUT2, receive interrupt.
  void OpenLikeDriver(std::uint16_t divisor, std::uint8_t lineControl) {
    Program(divisor, lineControl);
    Write(Reg::ModemControl, 0x0B);
    Write(Reg::InterruptEnable, Uart8250::Ier::kReceivedData);
  }

  void CloseLikeDriver() {
    Write(Reg::ModemControl, 0x00);
    Write(Reg::InterruptEnable, 0x00);
  }

  // Time passes and the UART catches up, as at any PC service.
  void Pass(Micros micros) {
    clock_.Advance(micros);
    uart_->CatchUp(clock_.Monotonic());
  }

  bool HoldingEmpty() { return (Read(Reg::LineStatus) & Uart8250::Lsr::kHoldingEmpty) != 0; }
  bool DataReady() { return (Read(Reg::LineStatus) & Uart8250::Lsr::kDataReady) != 0; }

  ManualClock clock_;
  Pc pc_;
  TestLine* line_ = nullptr;
  std::unique_ptr<Uart8250> uart_;
};

}  // namespace stentor
