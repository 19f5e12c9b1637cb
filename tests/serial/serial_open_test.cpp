#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "serial/serial_fixture.h"

namespace stentor {
namespace {

using ::testing::ElementsAre;
using SerialOpenTest = SerialDriverTest;

// Offsets from the port's base.
constexpr std::uint16_t kData = 0, kIer = 1, kIir = 2, kLcr = 3, kMcr = 4, kLsr = 5, kMsr = 6;

TEST_F(SerialOpenTest, ProgramsTheUartInOrderWithInterruptsOff) {
  const std::uint8_t maskBefore = pc_.Pic().Mask();
  OpenBaudot(0, 0);

  const auto& accesses = com1_.Accesses();
  EXPECT_THAT(accesses, ElementsAre(Rd(kIir, 0x01), Wr(kLcr, 0x80), Wr(kIer, 0x0A), Wr(kData, 0x00),
                                    Wr(kLcr, 0x04), Wr(kMcr, 0x0B), Wr(kIer, 0x01)));
  for (std::size_t i = 1; i < accesses.size(); ++i) {
    EXPECT_FALSE(accesses[i].interruptsOn) << i;
    EXPECT_EQ(accesses[i].picMask, maskBefore) << i;  // the 8259 opens only after IER is set
  }
  EXPECT_EQ(pc_.Pic().Mask(), maskBefore & 0xEF);
  EXPECT_TRUE(pc_.InterruptsEnabled());
}

TEST_F(SerialOpenTest, WritesTheDivisorHighByteFirst) {
  constexpr std::uint16_t kDivisors[16] = {2560, 2304, 1536, 1152, 1047, 768, 384, 192,
                                           96,   48,   24,   12,   6,    3,   2,   1};
  for (std::uint8_t baud = 0; baud < 16; ++baud) {
    com1_.ClearAccesses();
    OpenBaudot(0, baud);
    driver_.SerialClose();
    const auto& a = com1_.Accesses();
    ASSERT_GE(a.size(), 4u);
    EXPECT_EQ(a[1], Wr(kLcr, 0x80)) << int{baud};
    EXPECT_EQ(a[2], Wr(kIer, static_cast<std::uint8_t>(kDivisors[baud] >> 8))) << int{baud};
    EXPECT_EQ(a[3], Wr(kData, static_cast<std::uint8_t>(kDivisors[baud] & 0xFF))) << int{baud};
  }
}

TEST_F(SerialOpenTest, LineControlIsTheOrOfTheFramingEntries) {
  struct Framing {
    std::uint8_t parity, wordLength, stop, lineControl;
  };
  constexpr Framing kFramings[] = {
      {4, 0, 1, 0x04},  // Baudot: 5 data bits, no parity, 1.5 stop bits
      {4, 3, 0, 0x03},  // ASCII: 8N1
      {0, 0, 0, 0x38}, {1, 1, 1, 0x0D}, {2, 2, 0, 0x2A}, {3, 3, 1, 0x1F},
  };
  for (const Framing& f : kFramings) {
    com1_.ClearAccesses();
    driver_.SerialOpen(0, 0, f.parity, f.wordLength, f.stop);
    driver_.SerialClose();
    ASSERT_GE(com1_.Accesses().size(), 5u);
    EXPECT_EQ(com1_.Accesses()[4], Wr(kLcr, f.lineControl)) << int{f.lineControl};
  }
}

TEST_F(SerialOpenTest, OpenKeysTheTransmitterUntilPttIsSwitched) {
  OpenAscii();
  EXPECT_EQ(com1_.Written(kMcr), 0x0B);
  driver_.SetPtt(false);
  EXPECT_EQ(com1_.Written(kMcr), 0x09);
  driver_.SetPtt(true);
  EXPECT_EQ(com1_.Written(kMcr), 0x0B);
  driver_.SerialClose();
  EXPECT_EQ(com1_.Written(kMcr), 0x00);
}

TEST_F(SerialOpenTest, DrainClearsEveryPendingInterruptAndAcknowledgesEach) {
  pc_.Pic().Acknowledge(3);
  pc_.Pic().Acknowledge(4);
  com1_.QueueInterruptIds({0x04, 0x06});
  OpenBaudot();

  const std::vector<UartAccess> drain(com1_.Accesses().begin(), com1_.Accesses().begin() + 9);
  EXPECT_THAT(drain, ElementsAre(Rd(kIir, 0x04), Rd(kLsr, 0x60), Rd(kMsr, 0x00), Rd(kData, 0x00),
                                 Rd(kIir, 0x06), Rd(kLsr, 0x60), Rd(kMsr, 0x00), Rd(kData, 0x00),
                                 Rd(kIir, 0x01)));
  EXPECT_EQ(pc_.Pic().InService(), 0);  // two ends of interrupt
}

TEST_F(SerialOpenTest, OpenDiscardsWhatTheRingHeld) {
  OpenBaudot();
  ArriveAtCom1(0x11);
  driver_.SerialClose();
  OpenBaudot();
  EXPECT_FALSE(driver_.RxAvailable());
}

// Opening what is not there programs nothing and leaves the vectors and the 8259 alone.
struct OpenArgs {
  std::uint8_t port, baud, parity, wordLength, stop;
};

class OpenOutOfRangeTest : public SerialDriverTest,
                           public ::testing::WithParamInterface<OpenArgs> {};

TEST_P(OpenOutOfRangeTest, AnIndexOutsideItsTableOpensNothing) {
  const OpenArgs& a = GetParam();
  const std::uint8_t mask = pc_.Pic().Mask();
  driver_.SerialOpen(a.port, a.baud, a.parity, a.wordLength, a.stop);
  EXPECT_EQ(driver_.OpenBase(), 0);
  EXPECT_EQ(AllAccesses(), 0u);
  EXPECT_TRUE(HoldsMarker(kIrq4Vector, irq4Calls_));
  EXPECT_TRUE(HoldsMarker(kIrq3Vector, irq3Calls_));
  EXPECT_EQ(pc_.Pic().Mask(), mask);
}

INSTANTIATE_TEST_SUITE_P(Arguments, OpenOutOfRangeTest,
                         ::testing::Values(OpenArgs{4, 0, 4, 0, 1}, OpenArgs{255, 0, 4, 0, 1},
                                           OpenArgs{0, 16, 4, 0, 1}, OpenArgs{0, 0, 5, 0, 1},
                                           OpenArgs{0, 0, 4, 4, 1}, OpenArgs{0, 0, 4, 0, 2}));

// COM1 not listed by the BIOS.
class NoPortTest : public SerialDriverTest {
 protected:
  NoPortTest() : SerialDriverTest({0, 0x2F8, 0x3E8, 0x2E8}) {}
};

TEST_F(NoPortTest, APortTheBiosDoesNotListIsNeverTouched) {
  const std::uint8_t mask = pc_.Pic().Mask();
  OpenBaudot(0);
  driver_.SetPtt(false);
  EXPECT_FALSE(driver_.TxBusy());
  driver_.SendByte(0x41);
  driver_.SerialClose();
  pc_.DosServices().RunExitChain();

  EXPECT_EQ(driver_.OpenBase(), 0);
  EXPECT_EQ(AllAccesses(), 0u);
  EXPECT_TRUE(HoldsMarker(kIrq4Vector, irq4Calls_));
  EXPECT_TRUE(HoldsMarker(kIrq3Vector, irq3Calls_));
  EXPECT_EQ(pc_.Pic().Mask(), mask);
  EXPECT_EQ(earlierExitCalls_, 1);
}

}  // namespace
}  // namespace stentor
