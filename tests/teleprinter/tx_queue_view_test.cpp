#include "teleprinter/tx_queue_view.h"

#include <gtest/gtest.h>

#include <string>

#include "teleprinter/line_rig.h"
#include "teleprinter/transmitter.h"

namespace stentor {
namespace {

constexpr std::uint8_t kText = 0x0F;  // the transmit window's white on black
constexpr std::uint8_t kDim = 0x08;   // dark grey on black

// The transmit window as the queue changes: typed, refused, taken back, sent, rebuilt.
class TxQueueViewTest : public testing::Test {
 protected:
  TxQueueViewTest() {
    tx_.TxState().PttOn = true;
    tx_.TxState().TxShift = kLtrs;
  }

  void Type(std::string_view keys) {
    rig_.console.FocusWindow(rig_.windows.TxWindow);
    for (const char key : keys) tx_.AcceptTypedChar(static_cast<std::uint8_t>(key));
  }
  std::string Row(int offset) { return rig_.RowText(LineRig::kTxTop + offset); }
  std::uint8_t Attr(int offset, int column) { return rig_.Attr(LineRig::kTxTop + offset, column); }

  LineRig rig_;
  Transmitter tx_{rig_.windows, rig_.console, rig_.serial, rig_.pc.DosServices()};
};

TEST_F(TxQueueViewTest, BackspaceTakesBackTheLastQueuedCharacter) {
  Type("RY\rK@");
  Type("\b");
  EXPECT_EQ(tx_.TxState().TxBuffer, CountedString("RY\r"));
  EXPECT_EQ(Row(0), "RY");
  EXPECT_EQ(Row(1), "") << "the K and the mark after it go";
  Type("\b");
  EXPECT_EQ(tx_.TxState().TxBuffer, CountedString("RY"));
  EXPECT_EQ(rig_.console.ScreenRow(), LineRig::kTxTop) << "the line end goes too";
  Type("E");
  EXPECT_EQ(Row(0), "RYE");
  const int bells = rig_.Bells();
  Type("\b\b\b\b\b");
  EXPECT_TRUE(tx_.TxState().TxBuffer.Empty());
  EXPECT_EQ(Row(0), "") << "on an empty queue Backspace does nothing, no mark";
  EXPECT_EQ(rig_.Bells(), bells);
}

TEST_F(TxQueueViewTest, BackspaceLeavesWhatWasSent) {
  Type("AB");
  ASSERT_TRUE(tx_.TxPace());
  Type("\b\b");
  EXPECT_TRUE(tx_.TxState().TxBuffer.Empty());
  EXPECT_EQ(Row(0), "A");
  EXPECT_EQ(rig_.uart.Sent(), std::vector<std::uint8_t>{3});
}

TEST_F(TxQueueViewTest, SentCharactersAreDimmedWhereTheyStand) {
  Type("a@b");
  ASSERT_TRUE(tx_.TxPace());
  EXPECT_EQ(Row(0),
            "a\xFE"
            "b");
  EXPECT_EQ(Attr(0, 2), kDim);
  EXPECT_EQ(Attr(0, 3), kText);
  EXPECT_EQ(Attr(0, 4), kText);
  ASSERT_TRUE(tx_.TxPace());
  EXPECT_EQ(Attr(0, 3), kDim) << "a mark before a sent character is done with too";
  EXPECT_EQ(Attr(0, 4), kDim);
  Type("c");
  EXPECT_EQ(Row(0),
            "a\xFE"
            "bc");
  EXPECT_EQ(Attr(0, 5), kText);
}

// Each macro and each typed line starts on a row of its own, the queue shown in full.
TEST_F(TxQueueViewTest, EveryLineOfTheQueueStartsItsOwnRow) {
  Type("RYRY");
  tx_.ReplaceQueue(CountedString("RYRYCQ DE QZ7XT K\r"), false);
  tx_.ReplaceQueue(CountedString("RYRYCQ DE QZ7XT K\rDE QZ7XT\r"), false);
  EXPECT_EQ(Row(0), "RYRYCQ DE QZ7XT K");
  EXPECT_EQ(Row(1), "DE QZ7XT");
  EXPECT_EQ(Row(2), "");
  Type("\r");
  EXPECT_EQ(Row(0), "DE QZ7XT") << "scrolled by the typed line end";
  EXPECT_EQ(rig_.Bells(), 0);
}

TEST_F(TxQueueViewTest, AMacroThatWasCutShowsTheMarkWhereItEnds) {
  tx_.ReplaceQueue(CountedString("CQ CQ"), true);
  EXPECT_EQ(Row(0), "CQ CQ\xFE");
  EXPECT_EQ(rig_.Bells(), 1);
  EXPECT_EQ(tx_.TxState().TxBuffer, CountedString("CQ CQ"));
}

// Rows of sent text above the window are forgotten; rows still holding queued characters are
// kept, so the window always ends with the newest text.
TEST_F(TxQueueViewTest, SentRowsScrollAwayAndTheQueueStaysInView) {
  for (int line = 0; line < 5; ++line) Type("LINE" + std::to_string(line) + "\r");
  EXPECT_EQ(Row(0), "LINE3");
  EXPECT_EQ(Row(1), "LINE4");
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(tx_.TxPace());  // LINE0 and LINE1, line ends too
  EXPECT_EQ(Row(0), "LINE3");
  EXPECT_EQ(Row(1), "LINE4");
  EXPECT_EQ(Row(2), "");
  const std::string row(TxQueueView::kColumns, 'E');
  Type(row + row + "EEEEEEEEEE");
  EXPECT_EQ(Row(0), row);
  EXPECT_EQ(Row(2), "EEEEEEEEEE");
  ASSERT_TRUE(tx_.TxPace());  // the L of LINE2, above the window
  EXPECT_EQ(Row(0), row) << "the end of the queue stays in view";
  EXPECT_EQ(Row(2), "EEEEEEEEEE");
  EXPECT_EQ(Attr(0, 2), kText);
}

TEST_F(TxQueueViewTest, ClearingForgetsEverything) {
  Type("AB");
  ASSERT_TRUE(tx_.TxPace());
  tx_.ClearQueue();
  EXPECT_EQ(Row(0), "");
  Type("C");
  EXPECT_EQ(Row(0), "C");
  EXPECT_EQ(Attr(0, 2), kText);
}

}  // namespace
}  // namespace stentor
