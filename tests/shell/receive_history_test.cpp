// The receive window's history on the PC model: rows that scroll off are kept with their
// colours, PgUp and PgDn page through them, received text goes on arriving meanwhile, and
// End or a typed key brings the live rows back.
#include "rxdisplay/receive_history.h"

#include <gtest/gtest.h>

#include <string>

#include "program_fixture.h"
#include "teleprinter/baudot_tables.h"

namespace stentor {
namespace {

constexpr int kTop = 4;
constexpr int kBottom = 14;
constexpr int kBorderRow = 15;
constexpr std::uint8_t kPgUp = 0x49;
constexpr std::uint8_t kPgDn = 0x51;
constexpr std::uint8_t kEnd = 0x4F;

// Two letters naming line n: AA, AB, ...
std::string LineName(int n) {
  return {static_cast<char>('A' + n / 26), static_cast<char>('A' + n % 26)};
}

class ReceiveHistoryTest : public ProgramTest {
 protected:
  void Receive(std::string_view text) {
    for (const char c : text) {
      for (std::uint8_t code = kFirstCharCode; code <= kLastCharCode; ++code) {
        if (LatinTable[code - kFirstCharCode] != static_cast<std::uint8_t>(c)) continue;
        com1_.Receive(code);
        break;
      }
      pc_.CatchUp();
      while (program_->Serial().RxAvailable()) Pass();
    }
  }
  // Lines "CQ name" (every tenth) and "name", each ended by CR.
  void ReceiveLines(int from, int to) {
    for (int n = from; n < to; ++n) Receive((n % 10 == 0 ? "CQ " : "") + LineName(n) + "\r");
  }
  // The window's rows, characters and attributes.
  std::string Window() {
    std::string cells;
    for (int row = kTop; row <= kBottom; ++row) {
      for (int column = 2; column <= 79; ++column) {
        cells.push_back(static_cast<char>(pc_.Video().Char(row, column)));
        cells.push_back(static_cast<char>(pc_.Video().Attr(row, column)));
      }
    }
    return cells;
  }
  std::string Border() { return Row(kBorderRow); }
  void Page(std::uint8_t scan, int times = 1) {
    for (int i = 0; i < times; ++i) Extended(scan);
    RunKeys();
  }
};

TEST_F(ReceiveHistoryTest, PagesBackThrough200LinesWithTheirColoursAndComesBackLive) {
  Start();
  ReceiveLines(0, 200);
  const std::string live = Window();
  const std::string border = Border();
  // Where a CQ stands live, with its colour.
  int cqRow = 0;
  for (int row = kTop; row <= kBottom && cqRow == 0; ++row) {
    if (Row(row, 2, 78).find("CQ ") != std::string::npos) cqRow = row;
  }
  ASSERT_NE(cqRow, 0);
  const std::size_t cqColumn = 2 + Row(cqRow, 2, 78).find("CQ ");
  const std::uint8_t cqAttr = pc_.Video().Attr(cqRow, static_cast<int>(cqColumn));
  EXPECT_NE(cqAttr, 0x1E) << "the highlighter coloured it";

  Page(kPgUp, 30);
  EXPECT_NE(Row(kTop, 2, 78).find(" AA"), std::string::npos) << "the oldest line on top";
  EXPECT_NE(Border().find("rows back"), std::string::npos) << Border();
  // The CQ of line AA keeps its colour in the history.
  const std::size_t oldCq = Row(kTop, 2, 78).find("CQ ");
  ASSERT_NE(oldCq, std::string::npos) << Row(kTop);
  EXPECT_EQ(pc_.Video().Attr(kTop, static_cast<int>(2 + oldCq)), cqAttr);

  Page(kPgDn);
  EXPECT_EQ(Row(kTop, 2, 78).find(" AA"), std::string::npos) << "a page forward";
  Page(kEnd);
  EXPECT_EQ(Window(), live) << "the live rows as they were";
  EXPECT_EQ(Border(), border) << "the mark is gone";
}

TEST_F(ReceiveHistoryTest, ReceivedTextGoesOnWhileBackAndTheViewStaysOnItsRows) {
  Start();
  ReceiveLines(0, 40);
  Page(kPgUp);
  const std::string view = Window();
  const std::string mark = Border();
  ReceiveLines(40, 43);
  EXPECT_EQ(Window(), view) << "the view does not move";
  EXPECT_NE(Border(), mark) << "the mark counts the new rows";
  Page(kPgDn, 5);
  EXPECT_NE(Row(kBottom - 1, 2, 78).find(LineName(42)), std::string::npos)
      << "paging forward past the live rows shows them, the newest included";
  EXPECT_EQ(Border().find("rows back"), std::string::npos);
}

TEST_F(ReceiveHistoryTest, ATypedKeyBringsTheLiveRowsBackAndIsTyped) {
  Start();
  ReceiveLines(0, 30);
  const std::string live = Window();
  Page(kPgUp);
  ASSERT_NE(Window(), live);
  Type("K");
  RunKeys();
  EXPECT_EQ(Window(), live);
  EXPECT_EQ(Row(21, 2, 1), "K") << "the key went on to the transmit window";
  Page(kPgUp, 0);
  Page(kPgDn);
  EXPECT_EQ(Window(), live) << "PgDn while live changes nothing";
}

TEST_F(ReceiveHistoryTest, NothingScrolledOffNothingToPage) {
  Start();
  ReceiveLines(0, 3);
  const std::string live = Window();
  Page(kPgUp);
  EXPECT_EQ(Window(), live);
  EXPECT_EQ(Border().find("rows back"), std::string::npos);
}

TEST(ReceiveHistoryBoundTest, KeepsTheLastRowsOnly) {
  VideoMemory video;
  ReceiveHistory history(video, ScreenRect{2, 4, 79, 14}, 15);
  for (std::size_t n = 0; n < ReceiveHistory::kRows + 3; ++n) {
    video.SetCell(4, 2, static_cast<std::uint8_t>(n % 200), 0x1E);
    history.RowScrolledOff();
  }
  EXPECT_EQ(history.Stored(), ReceiveHistory::kRows);
  history.PageBack();
  for (int i = 0; i < 1000; ++i) history.PageBack();
  EXPECT_EQ(history.RowsBack(), ReceiveHistory::kRows);
  EXPECT_EQ(video.Char(4, 2), 3 % 200) << "the three oldest rows went";
}

}  // namespace
}  // namespace stentor
