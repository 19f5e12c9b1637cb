#include <gtest/gtest.h>

#include <array>

#include "platform/terminal/cell_style.h"
#include "platform/terminal/screen_diff.h"
#include "platform/video_memory.h"

namespace stentor {
namespace {

class ScreenDiffTest : public ::testing::Test {
 protected:
  std::vector<CellRun> Diff() { return ChangedRuns(drawn_.Bytes(), now_.Bytes()); }
  VideoMemory drawn_;
  VideoMemory now_;
};

TEST_F(ScreenDiffTest, SameScreenChangesNothing) {
  EXPECT_TRUE(Diff().empty());
}

TEST_F(ScreenDiffTest, ACharacterOrAnAttributeChangesItsCell) {
  now_.SetChar(3, 10, 'X');
  now_.SetAttr(25, 80, 0x70);
  EXPECT_EQ(Diff(), std::vector<CellRun>({{3, 10, 1}, {25, 80, 1}}));
}

TEST_F(ScreenDiffTest, NeighbouringChangesAreOneRunThatStopsAtTheRowsEnd) {
  for (int column = 75; column <= 80; ++column) now_.SetChar(1, column, 'a');
  for (int column = 1; column <= 3; ++column) now_.SetChar(2, column, 'b');
  now_.SetChar(2, 5, 'c');
  EXPECT_EQ(Diff(), std::vector<CellRun>({{1, 75, 6}, {2, 1, 3}, {2, 5, 1}}));
}

TEST_F(ScreenDiffTest, AWholeNewScreenIsOneRunARow) {
  std::array<std::uint8_t, VideoMemory::kBytes> bytes{};
  now_.Load(bytes);
  const auto runs = Diff();
  ASSERT_EQ(runs.size(), 25u);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(runs[row - 1], (CellRun{row, 1, 80}));
}

TEST(CellStyleTest, AttributeBitsAreForegroundBackgroundAndBlink) {
  EXPECT_EQ(StyleOf(0x07), (CellStyle{7, 0, false}));
  EXPECT_EQ(StyleOf(0x74), (CellStyle{4, 7, false}));
  EXPECT_EQ(StyleOf(0x1F), (CellStyle{15, 1, false}));
  EXPECT_EQ(StyleOf(0xCE), (CellStyle{14, 4, true}));
}

TEST(CellStyleTest, PcColoursMapToThePalettesOrder) {
  constexpr std::array<int, 16> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(AnsiColour(pc), kAnsi[pc]) << pc;
}

TEST(CellStyleTest, SixteenColoursUseOnePairForEachCombination) {
  const int pairs = 256;
  EXPECT_EQ(DepthFor(256, pairs), ColourDepth::Sixteen);
  const auto table = PairsFor(ColourDepth::Sixteen, pairs);
  ASSERT_EQ(table.size(), 128u);
  for (int attr = 0; attr < 256; ++attr) {
    const CellStyle style = StyleOf(static_cast<std::uint8_t>(attr));
    const CursesLook look = LookOf(style, ColourDepth::Sixteen, pairs);
    ASSERT_GE(look.pair, 1);
    const PairColours& p = table[static_cast<std::size_t>(look.pair - 1)];
    EXPECT_EQ(p.pair, look.pair);
    EXPECT_EQ(p.foreground, AnsiColour(style.foreground)) << attr;
    EXPECT_EQ(p.background, AnsiColour(style.background)) << attr;
    EXPECT_FALSE(look.bold);
    EXPECT_EQ(look.blink, (attr & 0x80) != 0);
    EXPECT_FALSE(look.blank);
  }
}

TEST(CellStyleTest, EightColoursShowBrightForegroundsInBold) {
  const int pairs = 64;  // the Linux console, screen, xterm: pair 0 and 63 of ours
  EXPECT_EQ(DepthFor(8, pairs), ColourDepth::Eight);
  const auto table = PairsFor(ColourDepth::Eight, pairs);
  EXPECT_EQ(table.size(), 63u);
  const CursesLook yellow = LookOf(StyleOf(0x0E), ColourDepth::Eight, pairs);
  EXPECT_TRUE(yellow.bold);
  EXPECT_EQ(table[static_cast<std::size_t>(yellow.pair - 1)].foreground, 3);
  EXPECT_EQ(table[static_cast<std::size_t>(yellow.pair - 1)].background, 0);
  const CursesLook redOnGrey = LookOf(StyleOf(0x74), ColourDepth::Eight, pairs);
  EXPECT_FALSE(redOnGrey.bold);
  EXPECT_EQ(table[static_cast<std::size_t>(redOnGrey.pair - 1)].foreground, 1);
  EXPECT_EQ(table[static_cast<std::size_t>(redOnGrey.pair - 1)].background, 7);
  // Grey on grey has no pair left: a blank grey cell looks the same.
  const CursesLook greyOnGrey = LookOf(StyleOf(0x77), ColourDepth::Eight, pairs);
  EXPECT_TRUE(greyOnGrey.blank);
  EXPECT_EQ(table[static_cast<std::size_t>(greyOnGrey.pair - 1)].background, 7);
}

TEST(CellStyleTest, WithoutColoursBackgroundsAreReverseVideo) {
  EXPECT_EQ(DepthFor(0, 0), ColourDepth::None);
  const CursesLook help = LookOf(StyleOf(0x70), ColourDepth::None, 0);
  EXPECT_TRUE(help.reverse);
  EXPECT_EQ(help.pair, 0);
  EXPECT_TRUE(LookOf(StyleOf(0x0F), ColourDepth::None, 0).bold);
  EXPECT_FALSE(LookOf(StyleOf(0x07), ColourDepth::None, 0).reverse);
}

}  // namespace
}  // namespace stentor
