#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/lines/loopback_line.h"
#include "uart_fixture.h"

namespace stentor {
namespace {

using Lsr = Uart8250::Lsr;

class UartTiming : public UartFixture {
 protected:
  // Reads every byte the line delivers, as a handler would, for this long in steps.
  std::string ReceiveFor(Micros total, Micros step) {
    std::string got;
    for (Micros t = 0; t <= total; t += step) {
      if (DataReady()) got.push_back(static_cast<char>(Read(Reg::Data)));
      Pass(step);
    }
    return got;
  }
};

TEST_F(UartTiming, CharacterTimeFollowsRateAndFraming) {
  struct Case {
    std::uint16_t divisor;
    std::uint8_t lcr;
    Micros micros;
  };
  constexpr Case kCases[] = {
      {2560, 0x04, 166'667},  // 45 baud 5N1.5: 7.5 bits
      {2560, 0x03, 222'222},  // 45 baud 8N1: 10 bits
      {2304, 0x04, 150'000},  // 50 baud 5N1.5
      {96, 0x04, 6'250},      // 1200 baud 5N1.5
      {1, 0x03, 87},          // 115200 baud 8N1
      {12, 0x1F, 1'250},      // 9600 baud 8E2: 12 bits
  };
  for (const Case& c : kCases) {
    Attach(std::make_unique<TestLine>());
    Program(c.divisor, c.lcr);
    Write(Reg::ModemControl, 0x09);
    Write(Reg::Data, 0x01);
    Pass(c.micros - 1);
    EXPECT_EQ(line_->Sent().size(), 0u) << c.divisor;
    Pass(1);
    EXPECT_EQ(line_->Sent().size(), 1u) << c.divisor;
  }
}

TEST_F(UartTiming, FirstByteOnAnIdleLineDoesNotWait) {
  OpenLikeDriver(kDivisor45, kBaudot);
  Write(Reg::Data, 0x1F);
  const std::uint8_t status = Read(Reg::LineStatus);
  EXPECT_TRUE(status & Lsr::kHoldingEmpty);
  EXPECT_FALSE(status & Lsr::kTransmitterEmpty);  // the shift register is sending it
  EXPECT_EQ(uart_->NextDeadline(), kBaudotAt45);
  Pass(kBaudotAt45);
  EXPECT_EQ(line_->Sent(), "\x1F");
  EXPECT_TRUE(Read(Reg::LineStatus) & Lsr::kTransmitterEmpty);
}

TEST_F(UartTiming, ByteBehindAnotherWaitsOneCharacterTime) {
  OpenLikeDriver(kDivisor45, kBaudot);
  Write(Reg::Data, 0x01);
  Write(Reg::Data, 0x02);
  EXPECT_FALSE(HoldingEmpty());
  Pass(kBaudotAt45 - 1);
  EXPECT_FALSE(HoldingEmpty());
  EXPECT_EQ(line_->Sent(), "");
  Pass(1);
  EXPECT_TRUE(HoldingEmpty());
  EXPECT_EQ(line_->Sent(), "\x01");
  Pass(kBaudotAt45);
  EXPECT_EQ(line_->Sent(), "\x01\x02");
}

TEST_F(UartTiming, BackToBackCharactersKeepTheRateWithoutDrift) {
  OpenLikeDriver(kDivisor45, kBaudot);
  // The program polls every 7 ms and writes whenever the holding register is empty.
  std::vector<Micros> sentAt;
  int written = 0;
  for (int step = 0; step < 600 && sentAt.size() < 20; ++step) {
    if (written < 20 && HoldingEmpty()) Write(Reg::Data, static_cast<std::uint8_t>(written++));
    Pass(7'000);
    if (line_->Sent().size() > sentAt.size()) sentAt.push_back(clock_.Monotonic());
  }
  ASSERT_EQ(sentAt.size(), 20u);
  // Each character ends one character time after the one before it, not at the program's
  // polling moments.
  EXPECT_NEAR(static_cast<double>(sentAt.back() - sentAt.front()), 19.0 * kBaudotAt45, 7'000);
  EXPECT_EQ(clock_.Monotonic() % 7'000, 0);
  const Micros lastEnd = 20 * kBaudotAt45;
  EXPECT_LT(sentAt.back() - lastEnd, 7'000);
}

TEST_F(UartTiming, AwaitingThePolledStatusRestsUntilTheShiftRegisterIsDone) {
  OpenLikeDriver(kDivisor45, kBaudot);
  pc_.Out(kBase, 0x01);
  pc_.Out(kBase, 0x02);
  const std::uint16_t status = kBase + 5;
  for (int polls = 0; polls < 100 && !(pc_.In(status) & Lsr::kHoldingEmpty); ++polls) {
    pc_.AwaitDevice();
  }
  EXPECT_EQ(clock_.Monotonic(), kBaudotAt45);
}

TEST_F(UartTiming, DataBitsBeyondTheWordLengthAreNotSentOrReceived) {
  OpenLikeDriver(kDivisor45, kBaudot);
  Write(Reg::Data, 0xFF);
  line_->Feed("A");  // 0x41: the low five bits reach RBR
  Pass(kBaudotAt45);
  EXPECT_EQ(line_->Sent(), "\x1F");
  EXPECT_EQ(Read(Reg::Data), 0x01);
}

TEST_F(UartTiming, ReceivedBytesComeOnePerReadAtTheCharacterRate) {
  OpenLikeDriver(kDivisor45, kAscii);
  line_->Feed("abc");
  Pass(0);
  EXPECT_TRUE(DataReady());
  EXPECT_EQ(Read(Reg::Data), 'a');
  EXPECT_FALSE(DataReady());
  const Micros characterTime = 222'222;
  EXPECT_EQ(uart_->NextDeadline(), characterTime);
  Pass(characterTime - 1);
  EXPECT_FALSE(DataReady());
  Pass(1);
  EXPECT_EQ(Read(Reg::Data), 'b');
  Pass(characterTime);
  EXPECT_EQ(Read(Reg::Data), 'c');
  Pass(characterTime);
  EXPECT_FALSE(DataReady());
  EXPECT_EQ(uart_->NextDeadline(), kNoDeadline);
}

TEST_F(UartTiming, BytesWaitOnTheLineWhileRbrIsUnread) {
  OpenLikeDriver(kDivisor45, kAscii);
  line_->Feed("0123456789");
  Pass(100 * 222'222);  // nothing read for a long time: no overrun, nothing lost
  std::string got;
  for (int i = 0; i < 10; ++i) {
    const std::uint8_t status = Read(Reg::LineStatus);
    EXPECT_EQ(status & 0x1E, 0);  // no error bits
    ASSERT_TRUE(status & Lsr::kDataReady) << i;
    got.push_back(static_cast<char>(Read(Reg::Data)));
    Pass(222'222);
  }
  EXPECT_EQ(got, "0123456789");
}

TEST_F(UartTiming, TimedLineDeliversAsFastAsRbrIsRead) {
  line_->SetTimed(true);
  OpenLikeDriver(kDivisor45, kAscii);
  line_->Feed("abc");
  std::string got;
  for (int i = 0; i < 3; ++i) {
    Pass(0);
    got.push_back(static_cast<char>(Read(Reg::Data)));
  }
  EXPECT_EQ(got, "abc");
  EXPECT_EQ(clock_.Monotonic(), 0);
}

TEST_F(UartTiming, DeviceOutputQueueHoldsThreLow) {
  OpenLikeDriver(kDivisor45, kBaudot);
  line_->SetBacklog(3);
  EXPECT_FALSE(HoldingEmpty());
  EXPECT_EQ(uart_->NextDeadline(), 2 * kBaudotAt45);  // the two bytes beyond the first
  line_->SetBacklog(1);
  EXPECT_TRUE(HoldingEmpty());
  EXPECT_EQ(uart_->NextDeadline(), kNoDeadline);
}

class LoopbackTiming : public UartTiming {
 protected:
  LoopbackTiming() { Attach(std::make_unique<LoopbackLine>()); }
};

TEST_F(LoopbackTiming, WhatGoesOutWhileRtsIsOnComesBack) {
  OpenLikeDriver(kDivisor45, kBaudot);  // RTS on
  Write(Reg::Data, 0x11);
  Write(Reg::Data, 0x12);
  EXPECT_EQ(ReceiveFor(3 * kBaudotAt45, 1'000), "\x11\x12");
  Write(Reg::ModemControl, 0x09);  // RTS off
  Write(Reg::Data, 0x13);
  EXPECT_EQ(ReceiveFor(3 * kBaudotAt45, 1'000), "");
}

TEST_F(LoopbackTiming, BytesComeBackOneCharacterTimeApart) {
  OpenLikeDriver(kDivisor45, kBaudot);
  Write(Reg::Data, 0x01);
  Write(Reg::Data, 0x02);
  Pass(kBaudotAt45);
  EXPECT_TRUE(DataReady());
  EXPECT_EQ(Read(Reg::Data), 0x01);
  Pass(kBaudotAt45 - 1);
  EXPECT_FALSE(DataReady());
  Pass(1);
  EXPECT_EQ(Read(Reg::Data), 0x02);
}

TEST_F(LoopbackTiming, CloseForgetsWhatWasOnTheWay) {
  OpenLikeDriver(kDivisor45, kBaudot);
  Write(Reg::Data, 0x01);
  Pass(kBaudotAt45);
  Read(Reg::Data);
  Write(Reg::Data, 0x02);
  Write(Reg::Data, 0x03);
  Pass(kBaudotAt45);  // 0x02 came back into RBR, 0x03 is being sent
  CloseLikeDriver();
  Read(Reg::Data);
  Pass(10 * kBaudotAt45);
  EXPECT_FALSE(DataReady());
}

}  // namespace
}  // namespace stentor
