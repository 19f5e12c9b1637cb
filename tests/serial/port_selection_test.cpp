#include <gtest/gtest.h>

#include "serial/serial_fixture.h"

namespace stentor {
namespace {

using PortSelectionTest = SerialDriverTest;

TEST_F(PortSelectionTest, NumbersOneToFourSelectAnIndexAndOthersKeepTheLastOne) {
  struct Step {
    std::int16_t portNumber;
    std::uint8_t index;
  };
  constexpr Step kSteps[] = {
      {0, 0}, {5, 0},   {3, 2},      {5, 2}, {0, 2}, {-1, 2},
      {4, 3}, {257, 3}, {-32767, 3}, {1, 0}, {2, 1}, {32767, 1},
  };
  for (const Step& step : kSteps) {
    EXPECT_EQ(driver_.SelectPortIndex(step.portNumber), step.index) << step.portNumber;
    EXPECT_EQ(driver_.PortIndex(), step.index) << step.portNumber;
  }
}

TEST_F(PortSelectionTest, InitCopiesTheBiosTableOnce) {
  pc_.SetBiosWord(0, 0x1234);
  for (std::uint8_t k = 0; k < 4; ++k) EXPECT_EQ(driver_.PortBase(k), kBases[k]);
  EXPECT_EQ(driver_.OpenBase(), 0);
}

struct PortCase {
  std::int16_t portNumber;
  std::uint16_t base;
  std::uint8_t vector;
  std::uint8_t unmasked;  // the 8259 mask after opening from 0xFF
};

class PortTablesTest : public SerialDriverTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(PortTablesTest, OpenUsesTheBiosWordVectorAndIrqOfThePort) {
  const PortCase& c = GetParam();
  pc_.Pic().WritePort(Pic8259::kMaskPort, 0xFF);
  OpenBaudot(driver_.SelectPortIndex(c.portNumber));

  EXPECT_EQ(driver_.OpenBase(), c.base);
  for (std::uint8_t k = 0; k < 4; ++k) {
    EXPECT_EQ(uarts_[k]->Accesses().empty(), kBases[k] != c.base) << "COM" << k + 1;
  }
  const bool irq4 = c.vector == kIrq4Vector;
  EXPECT_EQ(HoldsMarker(kIrq4Vector, irq4Calls_), !irq4);
  EXPECT_EQ(HoldsMarker(kIrq3Vector, irq3Calls_), irq4);
  EXPECT_EQ(pc_.Pic().Mask(), c.unmasked);
}

INSTANTIATE_TEST_SUITE_P(Com1To4, PortTablesTest,
                         ::testing::Values(PortCase{1, 0x3F8, 0x0C, 0xEF},
                                           PortCase{2, 0x2F8, 0x0B, 0xF7},
                                           PortCase{3, 0x3E8, 0x0C, 0xEF},
                                           PortCase{4, 0x2E8, 0x0B, 0xF7}));

}  // namespace
}  // namespace stentor
