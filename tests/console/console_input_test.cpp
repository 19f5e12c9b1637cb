#include <gtest/gtest.h>

#include <functional>

#include "console_fixture.h"

namespace stentor {
namespace {

using InputTest = FullScreenConsoleTest;

TEST_F(InputTest, AnExtendedKeyReadsAsZeroThenItsScanCode) {
  Type({{0, 0x3B}, {'a', 0x1E}});
  ASSERT_TRUE(console_.KeyReady());
  EXPECT_EQ(console_.NextKey(), 0);
  EXPECT_TRUE(console_.KeyReady());  // the scan code waits
  EXPECT_EQ(console_.NextKey(), 0x3B);
  EXPECT_EQ(console_.NextKey(), 'a');
  EXPECT_FALSE(console_.KeyReady());
}

TEST_F(InputTest, NextKeyWaitsInThePlatformUntilAKeyComes) {
  int rests = 0;
  clock_.SetWaitHook([&](Micros) {
    if (++rests == 3) pc_.Keyboard().Push({'k', 0x25});
    return false;
  });
  EXPECT_EQ(console_.NextKey(), 'k');
  EXPECT_EQ(rests, 3);
}

TEST_F(InputTest, ShiftFlagsAreTheBiosByte) {
  pc_.Keyboard().SetShiftFlags(shift_bits::kAlt | shift_bits::kCtrl);
  EXPECT_EQ(console_.ShiftFlags(), shift_bits::kAlt | shift_bits::kCtrl);
}

// Ctrl-Break: "^C" and a line end into the active window, then the program ends with 255.
class BreakTest : public InputTest {
 protected:
  BreakTest() {
    console_.BuildWindow(window_, {.outer = {1, 20, 80, 24},
                                   .frame = true,
                                   .clear = true,
                                   .keep = true,
                                   .textAttr = 0x0F,
                                   .frameAttr = 0x07,
                                   .titleAttr = 0x07,
                                   .title = "Tx"});
    console_.PresentWindow(window_);
    console_.ConsolePut("ab");
  }
  void ExpectBreakShown() {
    EXPECT_EQ(Text(21, 2, 5), "ab^C ");
    EXPECT_EQ(Attr(21, 4), 0x0F);
    EXPECT_EQ(console_.ScreenRow(), 22);
    EXPECT_EQ(console_.ScreenColumn(), 2);
  }
  WindowHandle window_;
};

TEST_F(BreakTest, ANotedBreakEndsTheProgramAtTheNextOutputOrKey) {
  const std::pair<const char*, std::function<void(Console&)>> operations[] = {
      {"ConsolePut", [](Console& c) { c.ConsolePut("xyz"); }},
      {"ConsolePutByte", [](Console& c) { c.ConsolePutByte('x'); }},
      {"ConsoleNewLine", [](Console& c) { c.ConsoleNewLine(); }},
      {"NextKey", [](Console& c) { c.NextKey(); }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    console_.ClearTextArea();
    console_.ConsolePut("ab");
    Type({{'q', 0x10}});
    pc_.Keyboard().NoteBreak();
    try {
      operation(console_);
      ADD_FAILURE() << "no program end";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.code, 255);
      EXPECT_EQ(end.report, "");
    }
    ExpectBreakShown();
    pc_.Keyboard().Pop();
  }
}

TEST_F(BreakTest, ABreakWhileWaitingForAKeyEndsTheProgramAtOnce) {
  clock_.SetWaitHook([this](Micros) {
    pc_.Keyboard().NoteBreak();
    return true;
  });
  try {
    console_.NextKey();
    ADD_FAILURE() << "no program end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 255);
  }
  ExpectBreakShown();
}

TEST_F(BreakTest, WithNoBreakNoted) {
  console_.ConsolePut("c");
  EXPECT_EQ(Text(21, 2, 4), "abc ");
}

TEST_F(InputTest, LeftClicksReportsThePressesSinceTheLastCall) {
  Mouse& mouse = pc_.MouseDriver();
  mouse.SetInstalled(true);
  console_.MouseStart();
  console_.MousePointerOn();
  EXPECT_TRUE(mouse.PointerShown());
  mouse.NoteLeftPress(78, 1);
  mouse.NoteLeftPress(10, 7);
  std::uint16_t count = 0;
  std::uint8_t column = 0, row = 0;
  ASSERT_TRUE(console_.LeftClicks(count, column, row));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(column, 10);
  EXPECT_EQ(row, 7);
  EXPECT_FALSE(console_.LeftClicks(count, column, row));
  EXPECT_EQ(count, 0);

  mouse.NoteLeftPress(78, 1);
  console_.MouseStart();  // a reset forgets the presses so far
  EXPECT_FALSE(console_.LeftClicks(count, column, row));
}

TEST_F(InputTest, WithNoMouseDriverThereAreNoClicks) {
  console_.MouseStart();
  console_.MousePointerOn();
  EXPECT_FALSE(pc_.MouseDriver().PointerShown());
  pc_.MouseDriver().NoteLeftPress(78, 1);
  std::uint16_t count = 7;
  std::uint8_t column = 0, row = 0;
  EXPECT_FALSE(console_.LeftClicks(count, column, row));
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace stentor
