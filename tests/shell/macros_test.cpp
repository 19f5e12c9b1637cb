#include "config/macros.h"

#include <gtest/gtest.h>

#include "shell/key_commands.h"
#include "shell/program_fixture.h"

namespace stentor {
namespace {

struct ExpandCase {
  const char* name;
  std::string_view dxCall;
  std::string_view myCall;
  std::string_view text;
  std::string_view expected;
};

class ExpandPlaceholdersTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandPlaceholdersTest, ReplacesInOrder) {
  const ExpandCase& c = GetParam();
  const MacroValues values{CountedString(c.dxCall), CountedString(c.myCall), CountedString("ANNA"),
                           CountedString("RIGA")};
  EXPECT_EQ(ExpandPlaceholders(values, CountedString(c.text)).View(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Macros, ExpandPlaceholdersTest,
    ::testing::Values(
        ExpandCase{"Twice", "QZ1ABC", "QZ7XT", "CQ DE @MYCALL @MYCALL K", "CQ DE QZ7XT QZ7XT K"},
        ExpandCase{"AllFour", "QZ1ABC", "QZ7XT", "@DXCALL DE @MYCALL @MYNAME @MYQTH",
                   "QZ1ABC DE QZ7XT ANNA RIGA"},
        ExpandCase{"LowerCaseKept", "QZ1ABC", "QZ7XT", "@mycall @MyCall", "@mycall @MyCall"},
        ExpandCase{"EmptyValueRemoves", "", "QZ7XT", "<@DXCALL>", "<>"},
        ExpandCase{"SpacesKept", " QZ1ABC", "QZ7XT", "TO@DXCALL", "TO QZ1ABC"},
        ExpandCase{"FormedAcrossARemovedOne", "", "QZ7XT", "@MY@DXCALLCALL", "QZ7XT"},
        ExpandCase{"EarlierValueHoldsLaterPlaceholder", "@MYCALL", "QZ7XT", "@DXCALL", "QZ7XT"},
        ExpandCase{"LaterValueHoldsEarlierPlaceholder", "QZ1ABC", "@DXCALL", "@MYCALL", "@DXCALL"},
        ExpandCase{"ValueHoldsItsOwnPlaceholder", "@DXCALL", "QZ7XT", "A @DXCALL B @DXCALL",
                   "A @DXCALL B @DXCALL"},
        ExpandCase{"OwnPlaceholderInsideMore", "X@DXCALLY", "QZ7XT", "@DXCALL", "X@DXCALLY"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ExpandPlaceholdersCutTest, AReplacementPastTheEndLosesTheTailWithItsPlaceholders) {
  const MacroValues state{CountedString(std::string(100, 'D')), CountedString("QZ7XT"), {}, {}};
  const std::string text = std::string(150, '.') + "@DXCALL" + "@MYCALL";
  const CountedString result = ExpandPlaceholders(state, CountedString(text));
  EXPECT_EQ(result.Length(), 255u);
  EXPECT_EQ(result.View(), std::string(150, '.') + std::string(100, 'D') + "@MYCA");
}

TEST(ExchangePlaceholdersTest, FollowTheStationsWithTheSameRules) {
  MacroValues state{CountedString("QZ1ABC"), {}, {}, {}};
  const ExchangeValues exchange{"579", "012", "1405"};
  EXPECT_EQ(
      ExpandPlaceholders(state, CountedString("@DXCALL @RST @NR @NR @UTC @rst"), exchange).View(),
      "QZ1ABC 579 012 012 1405 @rst");
  // A station value that brings in an exchange placeholder has it replaced, as a later one.
  state.DxCall = "@NR";
  EXPECT_EQ(ExpandPlaceholders(state, CountedString("@DXCALL"), exchange).View(), "012");
  // Without exchange values: 599, 001 and no time.
  EXPECT_EQ(ExpandPlaceholders(state, CountedString("@RST@NR<@UTC>")).View(), "599001<>");
}

// Whether a macro fits whole: the queue, the text, its CR and what the placeholders grow to.
TEST(AppendMacroTest, SaysWhenTheQueueCutTheMacro) {
  const MacroValues values{CountedString("QZ1ABC/P"), CountedString("QZ7XT"), CountedString("ANNA"),
                           CountedString("RIGA")};
  struct Case {
    std::size_t queued;
    std::string_view macro;
    bool cut;
  };
  for (const Case& c : {Case{0, "CQ", false}, Case{252, "CQ", false}, Case{253, "CQ", true},
                        Case{246, "@DXCALL", false},
                        Case{247, "@DXCALL", true},  // fits only before the call goes in
                        Case{255, "", true}}) {
    SCOPED_TRACE(std::to_string(c.queued) + " " + std::string(c.macro));
    const MacroQueue result =
        AppendMacro(CountedString(std::string(c.queued, 'E')), values, CountedString(c.macro));
    EXPECT_EQ(result.cut, c.cut);
    EXPECT_EQ(result.queue.Length(), std::min<std::size_t>(255, c.queued +
                                                                    (c.macro == "CQ"   ? 2
                                                                     : c.macro.empty() ? 0
                                                                                       : 8) +
                                                                    1));
  }
}

using SendMacroTest = ProgramTest;

TEST_F(SendMacroTest, AltF1QueuesTheExpandedMacroAndACrAndRedrawsTheWindow) {
  Start();
  Type("X");
  Extended(scan::kAltF1);
  RunKeys();
  EXPECT_EQ(program_->Transmit().TxState().TxBuffer.View(), "XCQ CQ DE QZ7XT QZ7XT K\r");
  EXPECT_EQ(Row(21, 2, 23), "XCQ CQ DE QZ7XT QZ7XT K");
  EXPECT_EQ(Row(22, 2, 3), "   ");
}

TEST_F(SendMacroTest, TwiceBeforeSendingEachCopyStartsItsOwnRow) {
  Start();
  Extended(0x69);  // Alt-F2: "@DXCALL DE @MYCALL"
  Extended(0x69);
  RunKeys();
  EXPECT_EQ(program_->Transmit().TxState().TxBuffer.View(), "QZ1ABC DE QZ7XT\rQZ1ABC DE QZ7XT\r");
  EXPECT_EQ(Row(21, 2, 16), "QZ1ABC DE QZ7XT ");
  EXPECT_EQ(Row(22, 2, 16), "QZ1ABC DE QZ7XT ");
}

TEST_F(SendMacroTest, MissingMacroQueuesALoneCrAndStillRedraws) {
  Start();
  Type("AB");
  RunKeys();
  Extended(0x6C);  // Alt-F5: text5 is not in the file
  RunKeys();
  EXPECT_EQ(program_->Transmit().TxState().TxBuffer.View(), "AB\r");
}

// What did not fit is shown: the mark where the queue was cut, and the bell.
TEST_F(SendMacroTest, NearlyFullBufferTakesOnlyTheStartAndShowsTheCut) {
  Start();
  program_->Transmit().TxState().TxBuffer = CountedString(std::string(250, 'E'));
  State().config.MacroTexts[1] = "0123456789";
  Extended(scan::kAltF1);
  RunKeys();
  EXPECT_EQ(program_->Transmit().TxState().TxBuffer.View(), std::string(250, 'E') + "01234");
  EXPECT_EQ(Row(23, 2, 23), std::string(16, 'E') + "01234\xFE ");
  EXPECT_EQ(dynamic_cast<RecordingScreenHost&>(pc_.Screen()).Bells(), 1);
}

TEST_F(SendMacroTest, ACallChangedWithF1IsUsedByTheNextMacroOnly) {
  Start();
  Extended(0x69);
  Extended(scan::kF1);
  Type("QZ2NEW");
  Key(0x0D);
  Extended(0x69);
  RunKeys();
  EXPECT_EQ(program_->Transmit().TxState().TxBuffer.View(), "QZ1ABC DE QZ7XT\rQZ2NEW DE QZ7XT\r");
}

}  // namespace
}  // namespace stentor
