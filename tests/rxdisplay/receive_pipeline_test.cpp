#include "rxdisplay/receive_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rxdisplay/clock_status.h"
#include "teleprinter/baudot_lookup.h"
#include "teleprinter/line_rig.h"

namespace stentor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Baudot codes for a text, each character preceded by the shift code of its table when the
// shift changes; the sender starts in LTRS.
Bytes Baudot(std::string_view text) {
  Bytes codes;
  std::uint8_t shift = kLtrs;
  for (const char c : text) {
    const auto where = BaudotLookup(static_cast<std::uint8_t>(c));
    if (!where) continue;
    if (where->shift != shift && where->shift != kLtrs) {
      shift = where->shift;
      codes.push_back(shift);
    } else if (where->shift != shift && c != ' ' && c != '\r' && c != '\n') {
      shift = kLtrs;
      codes.push_back(shift);
    }
    codes.push_back(where->code);
  }
  return codes;
}

class RecordingLog final : public RxLog {
 public:
  explicit RecordingLog(Dos& dos) : dos_(dos) {}
  void Write(std::string_view text) override {
    text_ += text;
    if (failWith_ != 0) dos_.SetIoError(failWith_);
  }
  void WriteLineEnd() override { text_ += "\r\n"; }
  bool LogOn() const override { return on; }
  const std::string& Text() const { return text_; }
  void FailWith(int code) { failWith_ = code; }

  bool on = false;

 private:
  Dos& dos_;
  std::string text_;
  int failWith_ = 0;
};

class ReceiveTest : public testing::Test {
 protected:
  static constexpr int kTop = LineRig::kRxTop;
  static constexpr std::uint8_t kText = LineRig::kRxTextAttr;
  static constexpr std::uint8_t kStamp = 0x17;

  ReceiveTest() { status_.ClockText = "12:34:56"; }

  void Feed(const Bytes& bytes) {
    for (const std::uint8_t byte : bytes) {
      rig_.uart.Receive(byte);
      while (rig_.serial.RxAvailable()) rx_.ReceiveCharacter();
    }
  }
  void FeedText(std::string_view text) { Feed(Baudot(text)); }
  void FeedBytes(std::string_view bytes) { Feed(Bytes(bytes.begin(), bytes.end())); }

  // The attributes of a run of cells on one row.
  std::vector<std::uint8_t> Attrs(int row, int first, int last) {
    std::vector<std::uint8_t> attrs;
    for (int column = first; column <= last; ++column) attrs.push_back(rig_.Attr(row, column));
    return attrs;
  }
  static std::vector<std::uint8_t> Run(int count, std::uint8_t attr) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(count), attr);
  }
  // Marks cells with attribute 0 so that a recolouring that lands there shows.
  void Blacken(std::initializer_list<std::pair<int, int>> cells) {
    for (const auto& [row, column] : cells) rig_.pc.Video().SetAttr(row, column, 0x00);
  }

  LineRig rig_;
  RecordingLog log_{rig_.pc.DosServices()};
  ClockStatus status_;
  ReceivePipeline rx_{{rig_.receiver, rig_.windows, status_, rig_.console, rig_.pc.DosServices(),
                       rig_.serial, &log_}};
};

TEST_F(ReceiveTest, EveryLineAfterTheFirstStartsWithTheStamp) {
  FeedText("HI\r\nOK\r\n");
  EXPECT_EQ(rig_.RowText(kTop), "HI");
  EXPECT_EQ(rig_.RowText(kTop + 1), "12:34>OK");
  EXPECT_EQ(rig_.RowText(kTop + 2), "12:34>");
  EXPECT_EQ(Attrs(kTop, 2, 4), Run(3, kText));
  EXPECT_EQ(Attrs(kTop + 1, 2, 7), Run(6, kStamp));
  EXPECT_EQ(Attrs(kTop + 1, 8, 10), Run(3, kText));
  EXPECT_EQ(Attrs(kTop + 2, 2, 7), Run(6, kStamp));
  EXPECT_EQ(status_.ClockText, CountedString("12:34:56"));
  EXPECT_TRUE(rx_.RxWord().Empty());
}

TEST_F(ReceiveTest, CrCrLfGivesTwoLineEndsWithTheSameStamp) {
  FeedText("A\r\r\nB");
  EXPECT_EQ(rig_.RowText(kTop), "A");
  EXPECT_EQ(rig_.RowText(kTop + 1), "12:34>");
  EXPECT_EQ(rig_.RowText(kTop + 2), "12:34>B");
  EXPECT_EQ(status_.ClockText, CountedString("12:34:56"));
}

TEST_F(ReceiveTest, LineFeedAloneChangesNothing) {
  FeedText("A\n\nB");
  EXPECT_EQ(rig_.RowText(kTop), "AB");
  EXPECT_EQ(rig_.RowText(kTop + 1), "");
}

// Before the first clock update the stamp is ">" alone; the six cells counted back from the
// cursor are the ">", the frame cell before it and the last four cells of the row above.
TEST_F(ReceiveTest, LineEndWithAnEmptyClockText) {
  status_.ClockText.Clear();
  FeedText("A");
  Blacken({{kTop, 80}, {kTop + 1, 1}});
  FeedText("\rB");
  EXPECT_EQ(rig_.RowText(kTop + 1), ">B");
  EXPECT_EQ(Attrs(kTop, 76, 80),
            (std::vector<std::uint8_t>{kText, kStamp, kStamp, kStamp, kStamp}));
  EXPECT_EQ(Attrs(kTop + 1, 1, 3), (std::vector<std::uint8_t>{kStamp, kStamp, kText}));
  EXPECT_EQ(Attrs(kTop, 2, 2), Run(1, kText));
}

TEST_F(ReceiveTest, FinishedWordsAreHighlighted) {
  FeedText("CQ DX DE QZ7XT\r");
  EXPECT_EQ(Attrs(kTop, 2, 7), (std::vector<std::uint8_t>{0x1A, 0x1A, kText, 0x1C, 0x1C, kText}));
  EXPECT_EQ(Attrs(kTop, 8, 9), Run(2, 0x1A));
  EXPECT_EQ(Attrs(kTop, 10, 16), Run(7, kText));
}

struct LastColumnCase {
  const char* name;
  int startRow;  // relative row of the receive window where the line begins
  std::string word;
  int row;  // absolute row of the word once the cursor has moved on
  std::uint8_t attr;
};

class WordInTheLastColumn : public ReceiveTest,
                            public testing::WithParamInterface<LastColumnCase> {};

// The console has moved the cursor to the next row (scrolling on the bottom row): the colour
// lands on the frame cells and, for three cells, on the word's last letter.
TEST_P(WordInTheLastColumn, ColoursTheFrameCells) {
  const LastColumnCase& c = GetParam();
  rig_.console.FocusWindow(rig_.windows.RxWindow);
  rig_.console.PlaceCursor(1, c.startRow);
  const std::string line = std::string(77 - c.word.size(), 'R') + " " + c.word;
  FeedText(line);
  Blacken({{c.row, 80}, {c.row + 1, 1}});
  FeedText(" ");
  const int len = static_cast<int>(c.word.size());
  EXPECT_EQ(rig_.RowText(c.row, 80 - len, 79), c.word);
  EXPECT_EQ(Attrs(c.row, 79 - len, 78), Run(len, kText));  // the space and all but the last
  EXPECT_EQ(rig_.Attr(c.row, 79), len == 3 ? c.attr : kText);
  EXPECT_EQ(rig_.Attr(c.row, 80), c.attr);
  EXPECT_EQ(rig_.Attr(c.row + 1, 1), c.attr);
  EXPECT_EQ(rig_.Attr(c.row + 1, 2), kText);
}

INSTANTIATE_TEST_SUITE_P(
    Edge, WordInTheLastColumn,
    testing::Values(LastColumnCase{"TopRow", 1, "DX", LineRig::kRxTop, 0x1C},
                    LastColumnCase{"BottomRowScrolls", 11, "QTH", LineRig::kRxBottom - 1, 0x1F}),
    [](const testing::TestParamInfo<LastColumnCase>& param) { return param.param.name; });

TEST_F(ReceiveTest, AWordOverTheLimitIsShownAndLoggedWhole) {
  log_.on = true;
  Feed(Bytes(300, 1));  // E
  EXPECT_EQ(rx_.RxWord(), CountedString(std::string(255, 'E')));
  int shown = 0;
  for (int row = kTop; row <= LineRig::kRxBottom; ++row) {
    const std::string text = rig_.RowText(row);
    shown += static_cast<int>(std::count(text.begin(), text.end(), 'E'));
  }
  EXPECT_EQ(shown, 300);
  EXPECT_EQ(log_.Text(), std::string(300, 'E'));
  FeedText(" ");
  EXPECT_TRUE(rx_.RxWord().Empty());
}

TEST_F(ReceiveTest, ActivityMarkJumpsWithEveryByteAndKeepsItsColours) {
  rig_.pc.Video().SetAttr(1, 3, 0x7A);
  rig_.pc.Video().SetAttr(1, 4, 0x70);
  rig_.pc.Video().SetAttr(1, 5, 0x7A);
  Feed({kLtrs});
  EXPECT_EQ(rig_.RowText(1, 3, 5), "\xFE\xB3");
  Feed({kLtrs});
  EXPECT_EQ(rig_.RowText(1, 3, 5), " \xB3\xFE");
  Feed({kLtrs});
  EXPECT_EQ(rig_.RowText(1, 3, 5), "\xFE\xB3");
  EXPECT_EQ(Attrs(1, 3, 5), (std::vector<std::uint8_t>{0x7A, 0x70, 0x7A}));
}

TEST_F(ReceiveTest, EveryByteCountsShiftCodesIncluded) {
  Feed({kLtrs, kFigs, kRus, 2, 1, kLtrs});
  EXPECT_EQ(status_.CpsCount, 6);
  EXPECT_EQ(rig_.RowText(kTop), "3");
}

TEST_F(ReceiveTest, FiguresNineIsAnOrdinaryCharacter) {
  log_.on = true;
  Feed({kFigs, 9, 4});
  EXPECT_EQ(rig_.pc.Video().Char(kTop, 2), 0xFF);
  EXPECT_EQ(log_.Text(), "\xFF ");
}

TEST_F(ReceiveTest, TextGoesOnWhereItLeftOffAfterAnotherWindowWasUsed) {
  FeedText("AB");
  rig_.console.FocusWindow(rig_.windows.TxWindow);
  rig_.console.ConsolePut(std::string_view("xyz"));
  FeedText("C");
  EXPECT_EQ(rig_.console.ActiveWindow(), rig_.windows.RxWindow);
  EXPECT_EQ(rig_.RowText(kTop), "ABC");
  EXPECT_EQ(rig_.RowText(LineRig::kTxTop), "xyz");
}

TEST_F(ReceiveTest, AsciiModeHasNoLineEnds) {
  rig_.serial.SerialClose();
  rig_.serial.SerialOpen(0, 0, 4, 3, 0);
  rig_.receiver.AsciiMode = true;
  FeedBytes("cq CQ\r\nde\x01\xB3 73!");
  EXPECT_EQ(rig_.RowText(kTop), "cq CQde 73!");
  EXPECT_EQ(rig_.RowText(kTop + 1), "");
  EXPECT_EQ(Attrs(kTop, 2, 3), Run(2, kText));
}

TEST_F(ReceiveTest, TheLogGetsWhatTheWindowShows) {
  log_.on = true;
  FeedText("HI\r\nOK DE");
  EXPECT_EQ(log_.Text(), "HI\r\n12:34>OK DE");
}

TEST_F(ReceiveTest, NothingIsLoggedWhileTheLogIsOff) {
  FeedText("HI\r\nOK DE");
  EXPECT_EQ(log_.Text(), "");
}

TEST_F(ReceiveTest, NoLogAttachedIsHarmless) {
  ReceivePipeline bare{{rig_.receiver, rig_.windows, status_, rig_.console, rig_.pc.DosServices(),
                        rig_.serial, nullptr}};
  log_.on = true;
  rig_.uart.Receive(1);
  bare.ReceiveCharacter();
  EXPECT_EQ(rig_.RowText(kTop), "E");
}

TEST_F(ReceiveTest, AFailedLogWriteEndsTheProgram) {
  log_.on = true;
  log_.FailWith(dos_error::kDiskWriteError);
  try {
    FeedText("E");
    FAIL() << "the program went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, dos_error::kDiskWriteError);
    EXPECT_NE(end.report.find("Runtime error 101 at "), std::string::npos);
  }
}

}  // namespace
}  // namespace stentor
