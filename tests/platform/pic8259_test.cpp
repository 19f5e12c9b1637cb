#include "platform/pic8259.h"

#include <gtest/gtest.h>

namespace stentor {
namespace {

class Pic8259Test : public ::testing::Test {
 protected:
  Pic8259Test() { pic_.WritePort(Pic8259::kMaskPort, 0x00); }
  void Raise(int irq) { pic_.SetLine(irq, true); }
  void Lower(int irq) { pic_.SetLine(irq, false); }
  void Eoi() { pic_.WritePort(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt); }

  Pic8259 pic_;
};

TEST_F(Pic8259Test, StartsWithTheBiosMask) {
  EXPECT_EQ(Pic8259().Mask(), 0xB8);
  EXPECT_EQ(Pic8259().ReadPort(Pic8259::kMaskPort), 0xB8);
}

TEST_F(Pic8259Test, RisingEdgeRequestsOnce) {
  Raise(4);
  ASSERT_EQ(pic_.PendingIrq(), 4);
  pic_.Acknowledge(4);
  Eoi();
  Raise(4);  // still high: no new edge
  EXPECT_EQ(pic_.PendingIrq(), std::nullopt);
  Lower(4);
  Raise(4);
  EXPECT_EQ(pic_.PendingIrq(), 4);
}

TEST_F(Pic8259Test, LineFallingBeforeAcknowledgeWithdrawsRequest) {
  Raise(4);
  Lower(4);
  EXPECT_EQ(pic_.PendingIrq(), std::nullopt);
}

TEST_F(Pic8259Test, MaskedRequestWaitsWhileLineStaysRaised) {
  pic_.WritePort(Pic8259::kMaskPort, 0x10);
  Raise(4);
  EXPECT_EQ(pic_.PendingIrq(), std::nullopt);
  pic_.WritePort(Pic8259::kMaskPort, 0x00);
  EXPECT_EQ(pic_.PendingIrq(), 4);
}

TEST_F(Pic8259Test, InServiceBlocksEqualAndLowerPriorityOnly) {
  Raise(3);
  pic_.Acknowledge(3);
  Raise(4);
  EXPECT_EQ(pic_.PendingIrq(), std::nullopt);
  Raise(1);
  EXPECT_EQ(pic_.PendingIrq(), 1);
  pic_.Acknowledge(1);
  EXPECT_EQ(pic_.InService(), 0x0A);
  Eoi();  // ends IRQ 1, the highest in service
  EXPECT_EQ(pic_.InService(), 0x08);
  EXPECT_EQ(pic_.PendingIrq(), std::nullopt);
  Eoi();
  EXPECT_EQ(pic_.PendingIrq(), 4);
}

TEST_F(Pic8259Test, LowestNumberedRequestFirst) {
  Raise(7);
  Raise(3);
  Raise(4);
  EXPECT_EQ(pic_.PendingIrq(), 3);
}

TEST_F(Pic8259Test, SpecificEndOfInterrupt) {
  Raise(3);
  pic_.Acknowledge(3);
  Raise(1);
  pic_.Acknowledge(1);
  pic_.WritePort(Pic8259::kCommandPort, Pic8259::kSpecificEndOfInterrupt + 3);
  EXPECT_EQ(pic_.InService(), 0x02);
}

TEST_F(Pic8259Test, EndOfInterruptWithNothingInServiceIsHarmless) {
  Eoi();
  EXPECT_EQ(pic_.InService(), 0);
  Raise(4);
  EXPECT_EQ(pic_.PendingIrq(), 4);
}

TEST_F(Pic8259Test, CommandPortReadsRequestsOrInServiceAsSelected) {
  Raise(4);
  Raise(3);
  pic_.Acknowledge(3);
  EXPECT_EQ(pic_.ReadPort(Pic8259::kCommandPort), 0x10);
  pic_.WritePort(Pic8259::kCommandPort, 0x0B);
  EXPECT_EQ(pic_.ReadPort(Pic8259::kCommandPort), 0x08);
  pic_.WritePort(Pic8259::kCommandPort, 0x0A);
  EXPECT_EQ(pic_.ReadPort(Pic8259::kCommandPort), 0x10);
}

TEST_F(Pic8259Test, IrqOutsideTheControllerIsIgnored) {
  for (int irq : {-1, 8, 31, 64}) {
    pic_.SetLine(irq, true);
    pic_.Acknowledge(irq);
  }
  EXPECT_EQ(pic_.Requests(), 0);
  EXPECT_EQ(pic_.InService(), 0);
}

}  // namespace
}  // namespace stentor
