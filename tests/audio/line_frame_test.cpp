#include "audio/line_frame.h"

#include <gtest/gtest.h>

namespace stentor {
namespace {

struct FrameCase {
  LineSettings settings;
  double bits;      // character length in bits
  bool parityMark;  // the parity bit of 0x01
};

TEST(CharacterFrame, FollowsTheUartsFraming) {
  const FrameCase cases[] = {
      {{.divisor = 2534, .dataBits = 5, .parity = LineParity::None, .longStop = true}, 7.5, false},
      {{.divisor = 384, .dataBits = 8, .parity = LineParity::None, .longStop = false}, 10.0, false},
      {{.divisor = 12, .dataBits = 7, .parity = LineParity::Even, .longStop = true}, 11.0, true},
      {{.divisor = 12, .dataBits = 7, .parity = LineParity::Odd, .longStop = false}, 10.0, false},
      {{.divisor = 12, .dataBits = 5, .parity = LineParity::None, .longStop = false}, 7.0, false},
  };
  for (const FrameCase& c : cases) {
    const CharacterFrame frame = FrameFor(c.settings);
    EXPECT_DOUBLE_EQ(frame.LengthInBits(), c.bits) << FramingText(c.settings);
    EXPECT_NEAR(frame.baud, 115200.0 / c.settings.divisor, 1e-9);
    EXPECT_FALSE(FrameBitIsMark(frame, 0xFF, 0)) << "start bit";
    EXPECT_TRUE(FrameBitIsMark(frame, 0x01, 1)) << "lowest data bit first";
    EXPECT_FALSE(FrameBitIsMark(frame, 0x01, 2));
    if (frame.parity != FrameParity::None) {
      EXPECT_EQ(FrameBitIsMark(frame, 0x01, frame.dataBits + 1), c.parityMark);
    }
    EXPECT_TRUE(FrameBitIsMark(frame, 0x00, frame.LeadingBits())) << "stop bit";
  }
}

}  // namespace
}  // namespace stentor
