// Receiving, end to end: Baudot bytes played on COM1 as a terminal unit delivers them, and
// typed text sent on the loopback plug and received again, read back from the screen.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "baudot_codes.h"
#include "example_config.h"
#include "pc_attribute.h"
#include "program_on_line.h"
#include "stentor_binary.h"

namespace stentor::e2e {
namespace {

using baudot::kLtrs;
using baudot::kRus;

constexpr int kRxTextAttr = 0x1E;  // yellow on blue
constexpr int kStampAttr = 0x17;   // light grey on blue
const std::regex kStamp("[0-2][0-9]:[0-5][0-9]>");

std::string Code(std::uint8_t code) {
  return std::string(1, static_cast<char>(code));
}

class ReceiveTest : public ::testing::Test {
 protected:
  ReceiveTest() : run_(kStentorBinary, ReadBytes(kExampleIni)), s_(run_.Session()) {}

  // Cells from (row, col) read text and all have the attribute (waiting for that, since a
  // word is recoloured only when the space or line end after it comes).
  ::testing::AssertionResult Shows(int row, int col, const std::string& text, int attr) {
    const int length = static_cast<int>(baudot::DecodeUtf8(text).size());
    const auto attrs = [&] {
      std::vector<int> seen;
      for (int i = 0; i < length; ++i) seen.push_back(PcAttribute(s_.CellAt(row, col + i)));
      return seen;
    };
    const std::vector<int> expected(static_cast<std::size_t>(length), attr);
    if (s_.WaitUntil([&] { return s_.Text(row, col, length) == text && attrs() == expected; }))
      return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "\"" << text << "\" in " << std::hex << attr << " at " << std::dec << row << ","
            << col << ", seen \"" << s_.Text(row, col, length) << "\" in" << std::hex;
    for (const int seen : attrs()) failure << " " << seen;
    return failure << "\n" << s_.Dump();
  }
  // The receive window's cursor stands at the cell: everything before it has been drawn.
  bool ReceivedUpTo(int row, int col) {
    return s_.WaitUntil([&] { return s_.Cursor() == Position{row, col}; });
  }

  ProgramOnLine run_;
  PtySession& s_;
};

TEST_F(ReceiveTest, ActivityMarkJumpsAcrossTheBarWithEveryByteAndShiftsShowNothing) {
  ASSERT_TRUE(run_.FirstScreen()) << s_.Dump();
  EXPECT_EQ(run_.ActivityMark(), "   ");
  for (const std::string mark : {"■│ ", " │■", "■│ "}) {
    run_.PlayBytes(Code(kLtrs));
    EXPECT_TRUE(s_.WaitUntil([&] { return run_.ActivityMark() == mark; })) << mark << s_.Dump();
  }
  EXPECT_EQ(Foreground(s_.CellAt(1, 3)), 10) << "light green on light grey";
  EXPECT_EQ(PcAttribute(s_.CellAt(1, 3)), 0x7A);
  EXPECT_EQ(PcAttribute(s_.CellAt(1, 4)), 0x70);
  EXPECT_EQ(PcAttribute(s_.CellAt(1, 5)), 0x7A);
  EXPECT_EQ(s_.Text(4, 2, 78), std::string(78, ' ')) << "shift codes show nothing";
}

TEST_F(ReceiveTest, LinesShowWithStampsAfterEachLineEndAndTheContactWordsColoured) {
  ASSERT_TRUE(run_.FirstScreen()) << s_.Dump();
  run_.Play("CQ CQ DE QZ1ABC\rQTH 73 DX TNX RST 599\r");
  ASSERT_TRUE(ReceivedUpTo(6, 8)) << s_.Dump();
  struct Expected {
    int row;
    int col;
    std::string text;
    int attr;
  };
  for (const Expected& e : {
           Expected{4, 2, "CQ", 0x1A},  // no stamp before the first line end
           Expected{4, 4, " ", kRxTextAttr},
           Expected{4, 5, "CQ", 0x1A},
           Expected{4, 8, "DE", 0x1A},
           Expected{4, 10, " QZ1ABC", kRxTextAttr},
           Expected{5, 8, "QTH", 0x1F},
           Expected{5, 11, " ", kRxTextAttr},
           Expected{5, 12, "73", 0x1A},
           Expected{5, 15, "DX", 0x1C},
           Expected{5, 18, "TNX", 0x1B},
           Expected{5, 22, "RST", 0x1B},
           Expected{5, 25, " 599", kRxTextAttr},
       }) {
    EXPECT_TRUE(Shows(e.row, e.col, e.text, e.attr));
  }
  for (const int row : {5, 6}) {
    const std::string stamp = s_.Text(row, 2, 6);
    EXPECT_TRUE(std::regex_match(stamp, kStamp)) << row << ": " << stamp;
    EXPECT_TRUE(Shows(row, 2, stamp, kStampAttr));
  }
  EXPECT_EQ(s_.Text(6, 8, 72), std::string(72, ' '));
}

// A received RUS shift counts only while F3 has switched the Cyrillic shift on; once taken it
// stays when F3 switches it off again, until LTRS or FIGS comes.
TEST_F(ReceiveTest, CyrillicShiftOnlyWithF3) {
  ASSERT_TRUE(run_.FirstScreen()) << s_.Dump();
  struct Case {
    bool pressF3;  // first, then a typed letter to see that the key has been handled
    std::string bytes;
    int col;
    std::string shown;
  };
  const std::string da = Code(9) + Code(3);
  int typed = 0;
  for (const Case& c : {
           Case{false, Code(kRus) + da + Code(4), 2, "DA "},
           Case{true, Code(kRus) + da + Code(4), 5, "ДА "},
           Case{true, da, 8, "ДА"},
           Case{false, Code(kLtrs) + da, 10, "DA"},
       }) {
    if (c.pressF3) {
      s_.Send(keys::F(3) + "x");
      ++typed;
      ASSERT_TRUE(s_.WaitForText(21, std::string(static_cast<std::size_t>(typed), 'x')));
    }
    run_.PlayBytes(c.bytes);
    const int end = c.col + static_cast<int>(baudot::DecodeUtf8(c.shown).size());
    ASSERT_TRUE(ReceivedUpTo(4, end)) << s_.Dump();
    EXPECT_TRUE(Shows(4, c.col, c.shown, kRxTextAttr)) << c.col;
  }
}

TEST(LoopbackTest, TypedTextGoesOutUpperCasedAndComesBackDecoded) {
  TempDir dir;
  dir.CopyIn(kExampleIni, TempDir::kIniName);
  PtySession s(StentorOptions(dir.Path()));
  ASSERT_TRUE(s.WaitForText(1, "Alt-X eXit") && s.WaitForText(25, "F1-DXcall") && ClockShown(s))
      << s.Dump();
  s.Send("ry 73");
  s.Send(keys::kEnter);
  ASSERT_TRUE(s.WaitUntil([&] { return s.Cursor() == Position{22, 2}; })) << s.Dump();
  EXPECT_EQ(s.Text(21, 2, 6), "ry 73 ") << "typed, as typed";
  EXPECT_EQ(s.Text(4, 2, 6), "      ") << "nothing goes out before F10";
  s.Send(keys::F(10));
  EXPECT_TRUE(s.WaitForText(17, "RY 73")) << s.Dump();
  ASSERT_TRUE(s.WaitUntil([&] { return std::regex_match(s.Text(5, 2, 6), kStamp); })) << s.Dump();
  EXPECT_EQ(s.Text(4, 2, 6), "RY 73 ") << "back through the plug";
  EXPECT_EQ(PcAttribute(s.CellAt(17, 2)), 0x0C) << "the on-line window's light red on black";
  EXPECT_EQ(PcAttribute(s.CellAt(4, 2)), kRxTextAttr);
  EXPECT_EQ(PcAttribute(s.CellAt(4, 5)), 0x1A) << "73 in light green";
  EXPECT_EQ(PcAttribute(s.CellAt(5, 2)), kStampAttr);
  s.Send(keys::F(10));
  EXPECT_TRUE(s.WaitUntil([&] { return s.Text(21, 2, 5) == "     "; })) << s.Dump();
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
}

}  // namespace
}  // namespace stentor::e2e
