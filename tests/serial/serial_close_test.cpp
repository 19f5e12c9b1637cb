#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "serial/serial_fixture.h"

namespace stentor {
namespace {

using ::testing::ElementsAre;
using SerialCloseTest = SerialDriverTest;

constexpr std::uint16_t kIer = 1, kIir = 2, kMcr = 4;

TEST_F(SerialCloseTest, ReleasesTheUartWithInterruptsOffAndMasksBothSerialIrqs) {
  OpenBaudot();
  pc_.Pic().WritePort(Pic8259::kMaskPort, 0x03);
  com1_.ClearAccesses();
  driver_.SerialClose();

  const auto& accesses = com1_.Accesses();
  EXPECT_THAT(accesses, ElementsAre(Wr(kMcr, 0x00), Wr(kIer, 0x00), Rd(kIir, 0x01)));
  for (const UartAccess& a : accesses) EXPECT_FALSE(a.interruptsOn);
  EXPECT_EQ(accesses[0].picMask, 0x03);  // modem control first, then the mask
  EXPECT_EQ(accesses[1].picMask, 0x1B);
  EXPECT_EQ(pc_.Pic().Mask(), 0x1B);
  EXPECT_TRUE(pc_.InterruptsEnabled());
  EXPECT_EQ(driver_.OpenBase(), 0);
}

TEST_F(SerialCloseTest, PutsBackTheVectorThatOpenReplaced) {
  for (std::uint8_t port = 0; port < 4; ++port) {
    OpenBaudot(port);
    driver_.SerialClose();
    EXPECT_TRUE(HoldsMarker(kIrq4Vector, irq4Calls_)) << int{port};
    EXPECT_TRUE(HoldsMarker(kIrq3Vector, irq3Calls_)) << int{port};
  }
  EXPECT_EQ(irq4Calls_ + irq3Calls_, 0);
}

TEST_F(SerialCloseTest, ASecondCloseDoesNothing) {
  OpenBaudot();
  driver_.SerialClose();
  ClearAllAccesses();
  pc_.Pic().WritePort(Pic8259::kMaskPort, 0x00);
  int otherCalls = 0;
  pc_.SetVector(kIrq4Vector, MarkerVector{&otherCalls});

  driver_.SerialClose();
  EXPECT_EQ(AllAccesses(), 0u);
  EXPECT_EQ(pc_.Pic().Mask(), 0x00);
  EXPECT_TRUE(HoldsMarker(kIrq4Vector, otherCalls));
}

TEST_F(SerialCloseTest, WhatTheRingHeldStaysReadable) {
  OpenBaudot();
  ArriveAtCom1(0x11);
  ArriveAtCom1(0x22);
  driver_.SerialClose();
  EXPECT_THAT(ReadAll(), ElementsAre(0x11, 0x22));
}

TEST_F(SerialCloseTest, ARunTimeErrorWhileOpenStillReleasesThePort) {
  OpenBaudot();
  driver_.SetPtt(true);
  try {
    pc_.DosServices().RunError(101, "test");
  } catch (const ProgramEnd&) {
    pc_.DosServices().RunExitChain();  // as main does
  }
  EXPECT_EQ(com1_.Written(kIer), 0x00);
  EXPECT_EQ(com1_.Written(kMcr), 0x00);
  EXPECT_TRUE(HoldsMarker(kIrq4Vector, irq4Calls_));
  EXPECT_EQ(driver_.OpenBase(), 0);
  // The chain went on with the handler the driver displaced, after the port was released.
  EXPECT_EQ(earlierExitCalls_, 1);
  EXPECT_FALSE(portOpenAtEarlierExit_);
}

TEST_F(SerialCloseTest, TheExitHookWithNoPortOpenOnlyHandsOver) {
  OpenBaudot();
  driver_.SerialClose();
  ClearAllAccesses();
  pc_.DosServices().RunExitChain();
  EXPECT_EQ(AllAccesses(), 0u);
  EXPECT_EQ(earlierExitCalls_, 1);
}

}  // namespace
}  // namespace stentor
