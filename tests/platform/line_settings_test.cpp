#include "platform/lines/line_settings.h"

#include <gtest/gtest.h>

namespace stentor {
namespace {

TEST(LineSettings, RateAndCharacterTime) {
  struct Case {
    LineSettings settings;
    std::uint32_t wholeBaud;
    int halfBits;
    Micros characterTime;
  };
  const Case kCases[] = {
      {{2560, 5, LineParity::None, true}, 45, 15, 166'667},
      {{2534, 5, LineParity::None, true}, 45, 15, 164'974},  // 45.45 baud
      {{2560, 8, LineParity::None, false}, 45, 20, 222'222},
      {{1047, 5, LineParity::None, true}, 110, 15, 68'164},  // 110.03 baud
      {{96, 7, LineParity::Even, true}, 1200, 22, 9'167},
      {{1, 8, LineParity::None, false}, 115'200, 20, 87},
      {{0, 8, LineParity::None, false}, 2, 20, 5'688'889},  // the latch's 0 is 65536
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(WholeBaud(c.settings), c.wholeBaud) << c.settings.divisor;
    EXPECT_EQ(HalfBitsPerCharacter(c.settings), c.halfBits) << c.settings.divisor;
    EXPECT_EQ(CharacterTime(c.settings), c.characterTime) << c.settings.divisor;
  }
  EXPECT_DOUBLE_EQ(Baud({2560, 5, LineParity::None, true}), 45.0);
}

TEST(LineSettings, FramingText) {
  struct Case {
    int dataBits;
    LineParity parity;
    bool longStop;
    const char* text;
  };
  constexpr Case kCases[] = {
      {5, LineParity::None, true, "5N1.5"}, {5, LineParity::None, false, "5N1"},
      {8, LineParity::None, false, "8N1"},  {8, LineParity::None, true, "8N2"},
      {6, LineParity::Odd, true, "6O2"},    {7, LineParity::Even, false, "7E1"},
      {8, LineParity::Mark, false, "8M1"},  {5, LineParity::Space, true, "5S1.5"},
  };
  for (const Case& c : kCases) EXPECT_EQ(FramingText(c.dataBits, c.parity, c.longStop), c.text);
}

}  // namespace
}  // namespace stentor
