#include <gtest/gtest.h>

#include "platform/lines/loopback_line.h"

namespace stentor {
namespace {

TEST(LoopbackLine, ReturnsWhatGoesOutWhileRtsIsOn) {
  LoopbackLine line;
  EXPECT_TRUE(line.Usable());
  line.Send(0x01);  // not open: nothing
  ASSERT_TRUE(line.Open({}, {true, false}));
  line.Send(0x02);  // RTS off
  line.SetWires({true, true});
  line.Send(0x03);
  line.Send(0x04);
  EXPECT_TRUE(line.Untimed());
  EXPECT_EQ(line.Receive(), 0x03);
  EXPECT_EQ(line.Receive(), 0x04);
  EXPECT_EQ(line.Receive(), std::nullopt);
}

TEST(LoopbackLine, PlugWiresRtsToCtsAndDtrToDsrAndDcd) {
  LoopbackLine line;
  line.Open({}, {true, false});
  EXPECT_EQ(line.Inputs(), (ModemInputs{.cts = false, .dsr = true, .ri = false, .dcd = true}));
  line.SetWires({false, true});
  EXPECT_EQ(line.Inputs(), (ModemInputs{.cts = true, .dsr = false, .ri = false, .dcd = false}));
}

TEST(LoopbackLine, CloseDropsWhatWasOnTheWay) {
  LoopbackLine line;
  line.Open({}, {true, true});
  line.Send(0x05);
  line.Close();
  EXPECT_FALSE(line.InputPending());
  line.Open({}, {true, true});
  EXPECT_EQ(line.Receive(), std::nullopt);
}

}  // namespace
}  // namespace stentor
