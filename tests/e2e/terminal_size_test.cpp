// The program's screen on terminals of other sizes than 80 x 25: 80 x 24 without the help
// row, larger ones with the screen centred, and the mouse where the screen is.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pty_session.h"
#include "stentor_binary.h"
#include "temp_dir.h"

namespace stentor::e2e {
namespace {

constexpr int kClockRow = 2;
constexpr int kClockColumn = 34;
constexpr int kClockWidth = 8;

// A cell as the screen shows it; the clock is left out: two runs show two times, and the
// clock is brighter in second 0, which one run may show and the other not.
std::string CellKey(const Cell& cell, bool clock) {
  if (clock) return "#";
  return cell.text + "/" + std::to_string(cell.foreground) + "/" + std::to_string(cell.background) +
         (cell.bold ? "b" : "") + (cell.blink ? "k" : "");
}

// The screen's row, from a terminal row and column where its row 1 column 1 is shown.
std::string ScreenRow(const PtySession& s, int row, int top, int left) {
  std::string out;
  for (int column = 1; column <= 80; ++column) {
    const bool clock =
        row == kClockRow && column >= kClockColumn && column < kClockColumn + kClockWidth;
    out += CellKey(s.CellAt(top + row, left + column), clock) + " ";
  }
  return out;
}

class TerminalSizeTest : public ::testing::Test {
 protected:
  TerminalSizeTest() { dir_.CopyIn(kExampleIni, TempDir::kIniName); }

  PtySession& Start(int cols, int rows) {
    PtyOptions options = StentorOptions(dir_.Path());
    options.cols = cols;
    options.rows = rows;
    sessions_.emplace_back(std::make_unique<PtySession>(std::move(options)));
    return *sessions_.back();
  }
  // The first screen is drawn where it is placed: row 1's end and the cursor in the transmit
  // window.
  static bool Up(PtySession& s, int top, int left) {
    return s.WaitUntil([&] {
      return s.Text(top + 1, left + 71, 10) == "Alt-X eXit" &&
             s.Cursor() == Position{top + 21, left + 2} &&
             s.Text(top + kClockRow, left + kClockColumn + 2, 1) == ":";
    });
  }

  TempDir dir_;
  std::vector<std::unique_ptr<PtySession>> sessions_;
};

TEST_F(TerminalSizeTest, At80x24EveryRowButTheHelpRowIsAsAt80x25) {
  PtySession& full = Start(80, 25);
  PtySession& short24 = Start(80, 24);
  ASSERT_TRUE(Up(full, 0, 0)) << full.Dump();
  ASSERT_TRUE(Up(short24, 0, 0)) << short24.Dump();
  for (int row = 1; row <= 24; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(ScreenRow(short24, row, 0, 0), ScreenRow(full, row, 0, 0));
  }
  EXPECT_EQ(short24.Text(24, 1, 4), "╘═══") << short24.Dump();
  short24.Send(keys::Click(1, 78));
  EXPECT_EQ(short24.WaitForExit(), ExitStatus::Exited(0)) << short24.Dump();
}

TEST_F(TerminalSizeTest, OnALargerTerminalTheScreenIsCentredAndClicksFindIt) {
  PtySession& full = Start(80, 25);
  PtySession& large = Start(120, 40);
  constexpr int kTop = 7;
  constexpr int kLeft = 20;
  ASSERT_TRUE(Up(full, 0, 0)) << full.Dump();
  ASSERT_TRUE(Up(large, kTop, kLeft)) << large.Dump();
  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(ScreenRow(large, row, kTop, kLeft), ScreenRow(full, row, 0, 0));
  }
  const std::string blank(120, ' ');
  for (const int row : {1, kTop, kTop + 26, 40}) {
    EXPECT_EQ(large.RowText(row), blank) << "row " << row << " outside the screen";
  }
  EXPECT_EQ(large.Text(kTop + 10, 1, kLeft), std::string(kLeft, ' '));
  large.Send(keys::Click(1, 78));  // where the exit mark would be uncentred: nothing
  large.Send(keys::Click(kTop + 1, kLeft + 78));
  EXPECT_EQ(large.WaitForExit(), ExitStatus::Exited(0)) << large.Dump();
}

TEST_F(TerminalSizeTest, ResizingBetweenTheSizesRedrawsInPlace) {
  PtySession& s = Start(80, 25);
  ASSERT_TRUE(Up(s, 0, 0)) << s.Dump();
  s.Resize(80, 24);
  ASSERT_TRUE(s.WaitUntil([&] { return s.Text(24, 1, 4) == "╘═══"; })) << s.Dump();
  s.Resize(120, 40);
  ASSERT_TRUE(Up(s, 7, 20)) << s.Dump();
  EXPECT_EQ(s.Text(32, 21, 21), "  F1-DXcall F2-MyCall") << s.Dump();
  s.Resize(79, 24);
  EXPECT_TRUE(s.WaitForScreenText("80 x 24")) << s.Dump();
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
}

}  // namespace
}  // namespace stentor::e2e
