// The receive window's history on the real program: 200 received lines paged back with
// PgUp and forward with PgDn, the colours as they were shown, End back to the live rows.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "example_config.h"
#include "pc_attribute.h"
#include "program_on_line.h"
#include "stentor_binary.h"

namespace stentor::e2e {
namespace {

constexpr int kTop = 4;
constexpr int kBottom = 14;
constexpr std::string_view kPgUp = "\x1b[5~";
constexpr std::string_view kPgDn = "\x1b[6~";
constexpr std::string_view kEnd = "\x1b[F";

std::string LineName(int n) {
  return {static_cast<char>('A' + n / 26), static_cast<char>('A' + n % 26)};
}

// The receive window as shown: text and the PC attribute of each cell.
std::string Window(PtySession& s) {
  std::string cells;
  for (int row = kTop; row <= kBottom; ++row) {
    cells += s.Text(row, 2, 78);
    for (int column = 2; column <= 79; ++column) {
      cells += static_cast<char>(PcAttribute(s.CellAt(row, column)));
    }
  }
  return cells;
}

TEST(ReceiveHistoryTest, PagingBackThrough200LinesAndBackToLiveKeepsTheColours) {
  ProgramOnLine run(kStentorBinary, ReadBytes(kExampleIni));
  PtySession& s = run.Session();
  ASSERT_TRUE(run.FirstScreen()) << s.Dump();
  s.Send(keys::F(6, keys::kCtrl));  // 1200 baud: the line's fastest
  ASSERT_TRUE(s.WaitForText(2, "COM1:1200")) << s.Dump();
  constexpr int kLines = 200;
  constexpr int kChunk = 25;
  for (int from = 0; from < kLines; from += kChunk) {
    std::string text;
    for (int n = from; n < from + kChunk; ++n)
      text += (n % 10 == 0 ? "CQ " : "") + LineName(n) + "\r";
    run.Play(text);
    const std::string last = LineName(from + kChunk - 1);
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text(kBottom - 1, 8, 2) == last; })) << s.Dump();
  }
  ASSERT_TRUE(run.Barrier());
  const std::string border = s.RowText(15);

  // Back to the oldest row: line AA, its CQ still green as it was shown.
  for (int page = 0; page < 25; ++page) s.Send(kPgUp);
  ASSERT_TRUE(s.WaitUntil([&] {
    return s.Text(kTop, 2, 5) == "CQ AA" && s.Text(kBottom, 8, 5) == "CQ AK" &&
           s.RowText(15).find("rows back") != std::string::npos;
  })) << s.Dump();
  const int cqAttr = PcAttribute(s.CellAt(kTop, 2));
  EXPECT_NE(cqAttr, 0x1E) << "the word's colour, not the plain text's";

  // Forward a page, then received text goes on meanwhile, then End: live, as it was plus the
  // new line.
  s.Send(kPgDn);
  ASSERT_TRUE(s.WaitUntil([&] {
    return s.Text(kTop, 8, 5) == "CQ AK" && s.Text(kBottom, 8, 5) == "CQ AU";
  })) << s.Dump();
  const std::string paged = Window(s);
  run.Play("CQ ZZ\r");
  ASSERT_TRUE(run.Barrier());
  EXPECT_TRUE(s.WaitUntil([&] { return Window(s) == paged; }, std::chrono::seconds(2)))
      << "the view stays where it is\n"
      << s.Dump();
  s.Send(kEnd);
  // The live rows with the new line, the mark gone and the new CQ in the same colour (waited
  // for together: the terminal may get the screen's update in more than one read).
  EXPECT_TRUE(s.WaitUntil([&] {
    return s.Text(kBottom - 1, 8, 5) == "CQ ZZ" && s.RowText(15) == border &&
           PcAttribute(s.CellAt(kBottom - 1, 8)) == cqAttr;
  })) << s.Dump();
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
}

}  // namespace
}  // namespace stentor::e2e
