#include "shell/screen_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/pc.h"

namespace stentor {
namespace {

class ScreenLayoutTest : public ::testing::Test {
 protected:
  ScreenLayoutTest()
      : pc_(clock_, std::filesystem::temp_directory_path()),
        console_(pc_),
        layout_(state_, console_, pc_.ClockServices()) {
    state_.MyCall = "QZ7XT";
    state_.DxCall = "QZ1ABC";
  }

  std::string RowText(int row, int column = 1, int count = 80) {
    std::string text;
    for (int c = column; c < column + count; ++c)
      text.push_back(static_cast<char>(pc_.Video().Char(row, c)));
    return text;
  }
  std::uint8_t Attr(int row, int column) { return pc_.Video().Attr(row, column); }

  ManualClock clock_;
  Pc pc_;
  Console console_;
  ProgramState state_;
  ScreenLayout layout_;
};

TEST_F(ScreenLayoutTest, StatusRowsAsLaidOut) {
  layout_.BuildScreen("COM1: 45 BAUD");
  EXPECT_EQ(RowText(1),
            ">>   <<                      F3-RUS  F4-ASCII    F9-LogOn  F10-PTT    Alt-X eXit");
  EXPECT_EQ(RowText(2, 3, 8), "to Radio");
  EXPECT_EQ(RowText(2, 62, 7), "my call");
  EXPECT_EQ(RowText(2, 45, 13), "COM1: 45 BAUD");
  EXPECT_EQ(RowText(2, 70, 5), "QZ7XT");
  EXPECT_EQ(RowText(2, 13, 6), "      ") << "DxCall is not shown until F1";
  EXPECT_EQ(RowText(25, 1, 21), "  F1-DXcall F2-MyCall");
  struct Cell {
    int row, column;
    std::uint8_t attr;
  };
  for (const Cell& c :
       {Cell{1, 1, 0x70}, Cell{1, 3, 0x7A}, Cell{1, 4, 0x70}, Cell{1, 5, 0x7A}, Cell{1, 64, 0x74},
        Cell{1, 78, 0x74}, Cell{1, 80, 0x70}, Cell{2, 3, 0x02}, Cell{2, 45, 0x02},
        Cell{2, 70, 0x0C}, Cell{25, 1, 0x70}, Cell{25, 80, 0x70}}) {
    EXPECT_EQ(Attr(c.row, c.column), c.attr) << "row " << c.row << " column " << c.column;
  }
}

TEST_F(ScreenLayoutTest, WindowsFramedWithTitlesAndTxWindowActive) {
  layout_.BuildScreen("COM1: 45 BAUD");
  EXPECT_EQ(RowText(3, 34, 14), "RTTY Rx Window");
  EXPECT_EQ(RowText(16, 30, 21), "RTTY OnLine TX Window");
  EXPECT_EQ(RowText(20, 34, 14), "RTTY Tx Window");
  EXPECT_EQ(pc_.Video().Char(3, 1), 0xD5);
  EXPECT_EQ(pc_.Video().Char(15, 80), 0xBE);
  EXPECT_EQ(Attr(4, 2), 0x1E);
  EXPECT_EQ(Attr(3, 1), 0x17);
  EXPECT_EQ(Attr(17, 2), 0x0C);
  EXPECT_EQ(Attr(21, 2), 0x0F);
  EXPECT_EQ(Attr(11, 30), 0x1E) << "CallWindow stays hidden";
  EXPECT_EQ(console_.ActiveWindow(), layout_.Windows().TxWindow);
}

TEST_F(ScreenLayoutTest, ClockOncePerSecondWhiteAtSecondZero) {
  layout_.BuildScreen("COM1: 45 BAUD");
  clock_.SetTime({9, 41, 59, 50});
  for (int i = 0; i < 7; ++i) layout_.CountReceivedByte();
  layout_.UpdateClock();
  EXPECT_EQ(layout_.ClockText().View(), "09:41:59");
  EXPECT_EQ(RowText(2, 34, 8), "09:41:59");
  EXPECT_EQ(Attr(2, 34), 0x07);
  EXPECT_EQ(RowText(1, 10, 6), "CPS: 7");
  EXPECT_EQ(Attr(1, 10), 0x74);
  EXPECT_EQ(layout_.CpsCount(), 0);

  for (int i = 0; i < 123; ++i) layout_.CountReceivedByte();
  layout_.UpdateClock();  // same second: nothing
  EXPECT_EQ(layout_.CpsCount(), 123);

  clock_.Advance(600'000);  // 09:42:00.1
  layout_.UpdateClock();
  EXPECT_EQ(RowText(2, 34, 8), "09:42:00");
  EXPECT_EQ(Attr(2, 34), 0x0F);
  EXPECT_EQ(RowText(1, 10, 7), "CPS:123");

  clock_.Advance(1'000'000);
  layout_.UpdateClock();
  EXPECT_EQ(Attr(2, 34), 0x07);
  EXPECT_EQ(RowText(1, 10, 7), "CPS: 0 ") << "a shorter rate leaves no tail";
}

TEST_F(ScreenLayoutTest, FirstUpdateWaitsWhenTheSecondReadsZero) {
  clock_.SetTime({10, 0, 0, 0});
  layout_.UpdateClock();
  EXPECT_TRUE(layout_.ClockText().Empty());
  clock_.Advance(1'000'000);
  layout_.UpdateClock();
  EXPECT_EQ(layout_.ClockText().View(), "10:00:01");
}

TEST_F(ScreenLayoutTest, HelpRowFollowsShiftByte) {
  layout_.BuildScreen("COM1: 45 BAUD");
  struct Case {
    std::uint8_t flags;
    std::string_view start;
  };
  const Case cases[] = {
      {shift_bits::kCtrl, "  Ctrl-F1(45),-F2(50),-F3(75),-F4(100)-F5(300)-F6(1200)"},
      {shift_bits::kAlt, "  Alt-F1(CQ DE QZ7XT),-F2(DE QZ7XT),-F3(NAME QTH),-F4(ryryr)-F5(info)"},
      {shift_bits::kAlt | shift_bits::kCtrl, "  Alt-F1(CQ DE QZ7XT)"},
      {0, "  F1-DXcall F2-MyCall "},
      {shift_bits::kNumLock, "  F1-DXcall F2-MyCall "},
  };
  for (const Case& c : cases) {
    pc_.Keyboard().SetShiftFlags(c.flags);
    layout_.UpdateHelpLine();
    EXPECT_EQ(RowText(25, 1, static_cast<int>(c.start.size())), c.start) << int{c.flags};
    EXPECT_EQ(RowText(25, 71, 10), "          ");
  }
}

// The Alt help row names the operator's call where the macros put it, in the text's 70
// characters: a longer call pushes the end out, a shorter one leaves blanks.
TEST_F(ScreenLayoutTest, AltHelpRowShowsTheOperatorsCall) {
  layout_.BuildScreen("COM1: 45 BAUD");
  struct Case {
    std::string_view call;
    std::string_view row;
  };
  const Case cases[] = {
      {"QZ7XT", "  Alt-F1(CQ DE QZ7XT),-F2(DE QZ7XT),-F3(NAME QTH),-F4(ryryr)-F5(info) "},
      {"K1A", "  Alt-F1(CQ DE K1A),-F2(DE K1A),-F3(NAME QTH),-F4(ryryr)-F5(info)     "},
      {"QZ7XT/MM", "  Alt-F1(CQ DE QZ7XT/MM),-F2(DE QZ7XT/MM),-F3(NAME QTH),-F4(ryryr)-F5("},
      {"", "  Alt-F1(CQ DE ),-F2(DE ),-F3(NAME QTH),-F4(ryryr)-F5(info)           "},
  };
  for (const Case& c : cases) {
    state_.MyCall = CountedString(c.call);
    pc_.Keyboard().SetShiftFlags(0);
    layout_.UpdateHelpLine();
    pc_.Keyboard().SetShiftFlags(shift_bits::kAlt);
    layout_.UpdateHelpLine();
    EXPECT_EQ(RowText(25, 1, 80), std::string(c.row) + std::string(10, ' ')) << c.call;
  }
}

TEST(PortNameTest, NamesAndTwoDigits) {
  EXPECT_EQ(PortName(1), "COM1:");
  EXPECT_EQ(PortName(4), "COM4:");
  EXPECT_EQ(PortName(0), "");
  EXPECT_EQ(PortName(5), "");
  EXPECT_EQ(PortSpeedText("COM1:", 45, ""), "COM1: 45 BAUD");
  EXPECT_EQ(PortSpeedText("COM2:", 1200, ""), "COM2:1200 BAUD");
  EXPECT_EQ(PortSpeedText("COM1:", 300, "absent"), "COM1:300 absent");
  EXPECT_EQ(TwoDigits("7"), "07");
  EXPECT_EQ(TwoDigits("12"), "12");
  EXPECT_EQ(TwoDigits(""), "");
}

}  // namespace
}  // namespace stentor
