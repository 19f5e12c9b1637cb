#include "rxdisplay/word_highlighter.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "rxdisplay/recolour_before_cursor.h"
#include "teleprinter/line_rig.h"

namespace stentor {
namespace {

// An attribute change of one cell.
struct Recoloured {
  int row, column;
  std::uint8_t attr;
  friend bool operator==(const Recoloured&, const Recoloured&) = default;
};

void PrintTo(const Recoloured& r, std::ostream* os) {
  *os << "(" << r.row << "," << r.column << ": 0x" << std::hex << int{r.attr} << ")";
}

class HighlightTest : public testing::Test {
 protected:
  HighlightTest() { rig_.console.FocusWindow(rig_.windows.RxWindow); }

  // Writes the word into the receive window at the relative cell and highlights it there.
  std::vector<Recoloured> Highlight(std::string_view word, int column = 10, int row = 3) {
    rig_.console.PlaceCursor(column, row);
    rig_.console.ConsolePut(word);
    return Changes([&] { HighlightWord(CountedString(word), rig_.console); });
  }

  template <typename Action>
  std::vector<Recoloured> Changes(Action action) {
    const auto before = rig_.pc.Video().Bytes();
    action();
    const auto& after = rig_.pc.Video().Bytes();
    std::vector<Recoloured> changes;
    for (std::size_t cell = 0; cell < before.size() / 2; ++cell) {
      if (before[2 * cell + 1] != after[2 * cell + 1]) {
        changes.push_back({static_cast<int>(cell / 80) + 1, static_cast<int>(cell % 80) + 1,
                           after[2 * cell + 1]});
      }
      EXPECT_EQ(before[2 * cell], after[2 * cell]) << "character changed in cell " << cell;
    }
    return changes;
  }

  LineRig rig_;
};

struct WordCase {
  const char* name;
  std::string word;
  int cells;  // recoloured right before the cursor
  std::uint8_t attr;
};

class HighlightWords : public HighlightTest, public testing::WithParamInterface<WordCase> {};

TEST_P(HighlightWords, ColoursExactlyTheWordsCells) {
  const WordCase& c = GetParam();
  // At relative (10, 3) the word starts in absolute column 11 of row 6.
  std::vector<Recoloured> expected;
  const int last = 10 + static_cast<int>(c.word.size());
  for (int column = last - c.cells + 1; column <= last; ++column) {
    expected.push_back({6, column, c.attr});
  }
  EXPECT_EQ(Highlight(c.word), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, HighlightWords,
    testing::Values(WordCase{"QCode", "QTH", 3, 0x1F}, WordCase{"QCodeWithFigures", "Q5?", 3, 0x1F},
                    WordCase{"Green", "CQ", 2, 0x1A}, WordCase{"GreenLast", "DE", 2, 0x1A},
                    WordCase{"GreenThenRed", "DX", 2, 0x1C}, WordCase{"Red", "88", 2, 0x1C},
                    WordCase{"Cyan", "TNX", 3, 0x1B}, WordCase{"CyanLast", "RGR", 3, 0x1B},
                    WordCase{"LowerCase", "cq", 0, 0}, WordCase{"Punctuation", "73!", 0, 0},
                    WordCase{"PunctuationAfterCQ", "CQ,", 0, 0}, WordCase{"ShortQ", "QR", 0, 0},
                    WordCase{"LongQ", "QRZX", 0, 0}, WordCase{"CyrillicAtQsCode", "\x9FTH", 0, 0},
                    WordCase{"PrefixOfAWord", "TN", 0, 0}),
    [](const testing::TestParamInfo<WordCase>& param) { return param.param.name; });

TEST_F(HighlightTest, EmptyWordColoursNothing) {
  EXPECT_TRUE(Highlight("").empty());
}

// Right after a line end the cursor is in column 1 of the text area: the count reaches back
// over the frame into the row above, in screen order.
TEST_F(HighlightTest, CountsBackOverTheFrameIntoTheRowAbove) {
  rig_.console.PlaceCursor(1, 2);
  const auto changes = Changes([&] { HighlightWord(CountedString("TNX"), rig_.console); });
  EXPECT_EQ(changes, (std::vector<Recoloured>{{4, 79, 0x1B}, {4, 80, 0x1B}, {5, 1, 0x1B}}));
}

TEST(RecolourBeforeCursor, NeverWritesOutsideTheScreen) {
  ManualClock clock;
  Pc pc{clock, "."};
  Console console{pc};
  console.SetTextArea(1, 1, 80, 25);
  console.PlaceCursor(2, 1);
  const auto before = pc.Video().Bytes();
  RecolourBeforeCursor(console, 6, 0x4F);  // five of the cells would lie before the screen
  const auto& after = pc.Video().Bytes();
  EXPECT_EQ(after[1], 0x4F);
  for (std::size_t i = 2; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]) << i;
}

}  // namespace
}  // namespace stentor
