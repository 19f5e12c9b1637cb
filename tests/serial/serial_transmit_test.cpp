#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "serial/serial_fixture.h"

namespace stentor {
namespace {

using ::testing::ElementsAre;
using SerialTransmitTest = SerialDriverTest;

constexpr std::uint16_t kData = 0, kLsr = 5;

TEST_F(SerialTransmitTest, TxBusyWhileTheHoldingRegisterIsFull) {
  struct Case {
    std::uint8_t lineStatus;
    bool busy;
  };
  constexpr Case kCases[] = {{0x00, true},  {0x40, true},  {0x01, true},
                             {0x20, false}, {0x60, false}, {0xFF, false}};
  OpenBaudot();
  for (const Case& c : kCases) {
    com1_.SetLineStatus(c.lineStatus);
    EXPECT_EQ(driver_.TxBusy(), c.busy) << int{c.lineStatus};
  }
}

TEST_F(SerialTransmitTest, SendByteWaitsForTheHoldingRegisterThenWritesIt) {
  OpenBaudot();
  com1_.ClearAccesses();
  com1_.HoldTransmitterFor(3);
  driver_.SendByte(0x1B);
  EXPECT_THAT(com1_.Accesses(), ElementsAre(Rd(kLsr, 0x00), Rd(kLsr, 0x00), Rd(kLsr, 0x00),
                                            Rd(kLsr, 0x60), Wr(kData, 0x1B)));
}

TEST_F(SerialTransmitTest, WithNoPortOpenNothingIsTouched) {
  const auto useEverything = [this] {
    driver_.SendByte(0x41);
    driver_.SetPtt(true);
    EXPECT_FALSE(driver_.TxBusy());
  };
  useEverything();  // never opened
  OpenBaudot();
  driver_.SerialClose();
  ClearAllAccesses();
  useEverything();  // closed again
  EXPECT_EQ(AllAccesses(), 0u);
}

}  // namespace
}  // namespace stentor
