#include <gtest/gtest.h>

#include <array>

#include "platform/terminal/cell_style.h"
#include "platform/terminal/screen_diff.h"
#include "platform/terminal/screen_scroll.h"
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

TEST_F(ScreenDiffTest, RowsTakenWholeAreOneRunEachWhateverTheyHold) {
  now_.SetChar(3, 10, 'X');
  const std::uint32_t whole = 1U << 2 | 1U << 25;
  std::vector<CellRun> runs;
  ChangedRuns(drawn_.Bytes(), now_.Bytes(), runs, whole);
  EXPECT_EQ(runs, std::vector<CellRun>({{2, 1, 80}, {3, 10, 1}, {25, 1, 80}}));
}

// Rows of distinct text, each its own line number.
void WriteLines(VideoMemory& video, int top, int bottom, int firstLine) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = 1; column <= 80; ++column) {
      video.SetChar(row, column, static_cast<std::uint8_t>(0x41 + (firstLine + row + column) % 26));
    }
  }
}

struct ScrollCase {
  const char* what;
  int top, bottom, count;  // the block moved in now_; count 0: none
  int lastRow;
  std::optional<RowScroll> found;
};

class ScrollFindTest : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollFindTest, FindsTheBlockThatMovedUp) {
  const ScrollCase& c = GetParam();
  VideoMemory drawn;
  WriteLines(drawn, 1, 25, 0);
  VideoMemory now = drawn;
  if (c.count > 0) {
    WriteLines(now, c.top, c.bottom - c.count, c.count);
    WriteLines(now, c.bottom - c.count + 1, c.bottom, 100);
  }
  EXPECT_EQ(FindScroll(drawn.Bytes(), now.Bytes(), c.lastRow), c.found) << c.what;
  if (!c.found) return;
  std::array<std::uint8_t, VideoMemory::kBytes> shown = drawn.Bytes();
  ApplyScroll(shown, *c.found);
  // Only the new rows at the block's end (and rows past the last that takes part) differ.
  for (const CellRun& run : ChangedRuns(shown, now.Bytes())) {
    EXPECT_GT(run.row, c.found->bottom - c.found->count) << c.what;
    EXPECT_LE(run.row, c.bottom) << c.what;
  }
}

const ScrollCase kScrollCases[] = {
    {"the receive window's text up a line", 4, 14, 1, 25, RowScroll{4, 14, 1}},
    {"up three lines", 4, 14, 3, 25, RowScroll{4, 14, 3}},
    {"nothing moved", 4, 14, 0, 25, std::nullopt},
    {"two rows up one: no more saved than written", 4, 5, 1, 25, std::nullopt},
    {"a block past the last row taking part stops there", 20, 25, 1, 24, RowScroll{20, 24, 1}},
    {"more lines than a scroll moves", 2, 24, 12, 25, std::nullopt},
};

TEST(ScrollFindTest, OnlyDrawingsChangingThreeNeighbouringRowsAreLookedAtMoreClosely) {
  EXPECT_FALSE(MayHaveScrolled({{1, 3, 1}, {2, 41, 1}, {11, 20, 2}, {11, 30, 1}, {13, 2, 1}}));
  EXPECT_TRUE(MayHaveScrolled({{1, 3, 1}, {4, 2, 5}, {5, 2, 9}, {5, 40, 1}, {6, 2, 3}}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollFindTest, ::testing::ValuesIn(kScrollCases));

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
