#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "serial/serial_fixture.h"

namespace stentor {
namespace {

using ::testing::ElementsAre;

class RxRingTest : public SerialDriverTest {
 protected:
  RxRingTest() { OpenBaudot(); }

  static std::uint8_t Pattern(int i) { return static_cast<std::uint8_t>(i * 7 + 3); }
};

TEST_F(RxRingTest, EachInterruptTakesOneByteFromTheReceiveBufferOnly) {
  com1_.ClearAccesses();
  ArriveAtCom1(0x41);
  ArriveAtCom1(0x42);  // delivered only if the first was acknowledged at the 8259
  EXPECT_THAT(com1_.Accesses(), ElementsAre(Rd(0, 0x41), Rd(0, 0x42)));
  EXPECT_EQ(pc_.Pic().InService(), 0);
  EXPECT_THAT(ReadAll(), ElementsAre(0x41, 0x42));
  EXPECT_FALSE(driver_.RxAvailable());
}

// From any starting slot, wrap at slot 2048 included: 2048 bytes are kept in order, the
// 2049th is lost, and once one is read the free slot takes the next.
class RxRingCapacityTest : public RxRingTest, public ::testing::WithParamInterface<int> {};

TEST_P(RxRingCapacityTest, HoldsTwoThousandFortyEightAndLosesTheNewest) {
  PassThrough(GetParam());
  for (int i = 0; i <= SerialDriver::kRxEnd; ++i) ArriveAtCom1(Pattern(i));
  ASSERT_TRUE(driver_.RxAvailable());
  const std::uint8_t first = driver_.RxRead();
  ArriveAtCom1(0xAB);

  std::vector<std::uint8_t> expected;
  for (int i = 1; i < SerialDriver::kRxEnd; ++i) expected.push_back(Pattern(i));
  expected.push_back(0xAB);
  EXPECT_EQ(first, Pattern(0));
  EXPECT_EQ(ReadAll(), expected);
  EXPECT_FALSE(driver_.RxAvailable());
}

INSTANTIATE_TEST_SUITE_P(StartSlots, RxRingCapacityTest, ::testing::Values(0, 1, 1000, 2047, 2048));

TEST_F(RxRingTest, ReadingAndReceivingGoOnFromSlot2048ToSlot0) {
  PassThrough(SerialDriver::kRxEnd - 1);  // both positions at slot 2047
  for (const int b : {0x01, 0x02, 0x03, 0x04})
    ArriveAtCom1(static_cast<std::uint8_t>(b));  // slots 2047, 2048, 0, 1
  EXPECT_THAT(ReadAll(), ElementsAre(0x01, 0x02, 0x03, 0x04));
  ArriveAtCom1(0x05);  // slot 2
  EXPECT_THAT(ReadAll(), ElementsAre(0x05));
}

TEST_F(RxRingTest, BytesLandWhileTheProgramWaitsForTheTransmitter) {
  com1_.HoldTransmitterFor(3);
  int arrivals = 0;
  com1_.OnLineStatusRead([this, &arrivals] {
    if (arrivals < 2) com1_.Receive(static_cast<std::uint8_t>(0x30 + arrivals++));
  });
  driver_.SendByte(0x1F);
  EXPECT_THAT(ReadAll(), ElementsAre(0x30, 0x31));
}

}  // namespace
}  // namespace stentor
