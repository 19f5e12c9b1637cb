#include <gtest/gtest.h>

#include "platform/terminal/screen_place.h"

namespace stentor {
namespace {

TEST(ScreenPlaceTest, CentredOnLargerTerminalsWithoutTheHelpRowOn24Rows) {
  struct Case {
    int lines, cols;
    std::optional<ScreenPlace> place;
  };
  const Case cases[] = {
      {25, 80, ScreenPlace{0, 0, 25}},
      {24, 80, ScreenPlace{0, 0, 24}},
      {40, 120, ScreenPlace{7, 20, 25}},
      {60, 200, ScreenPlace{17, 60, 25}},
      {26, 81, ScreenPlace{0, 0, 25}},
      {24, 100, ScreenPlace{0, 10, 24}},
      {23, 80, std::nullopt},
      {25, 79, std::nullopt},
      {1, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.lines));
    EXPECT_EQ(ScreenPlace::On(c.lines, c.cols), c.place);
  }
}

TEST(ScreenPlaceTest, TerminalCellsMapToScreenCellsInsideItOnly) {
  const ScreenPlace centred = *ScreenPlace::On(40, 120);
  const auto exitMark = centred.ScreenCell(8, 98);
  ASSERT_TRUE(exitMark.has_value());
  EXPECT_EQ(exitMark->row, 1);
  EXPECT_EQ(exitMark->column, 78);
  EXPECT_FALSE(centred.ScreenCell(7, 98)) << "above the screen";
  EXPECT_FALSE(centred.ScreenCell(8, 20)) << "left of it";
  EXPECT_FALSE(centred.ScreenCell(33, 30)) << "below it";
  const ScreenPlace short24 = *ScreenPlace::On(24, 80);
  EXPECT_TRUE(short24.ScreenCell(24, 80));
  EXPECT_FALSE(short24.ScreenCell(25, 1)) << "the help row is not shown";
}

}  // namespace
}  // namespace stentor
