#include "rxdisplay/log_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "rxdisplay/log_header.h"
#include "rxdisplay/log_rig.h"

namespace stentor {
namespace {

class LogFileTest : public ::testing::Test {
 protected:
  LogRig rig_;
};

// What is on disk before the first switch-on, and what F9 twice with nothing received in
// between leaves.
struct SwitchOnCase {
  const char* name;
  friend void PrintTo(const SwitchOnCase& c, std::ostream* os) { *os << c.name; }
  const char* existingName;  // nullptr: no file
  std::string existing;
  DosDate date;
  const char* logName;  // the one file in the directory afterwards
  std::string expected;
};

class SwitchOnAndOff : public LogFileTest, public ::testing::WithParamInterface<SwitchOnCase> {};

TEST_P(SwitchOnAndOff, AppendsALineEndAndTheDatedHeaderOnly) {
  const SwitchOnCase& c = GetParam();
  if (c.existingName != nullptr) rig_.dir.Write(c.existingName, c.existing);
  rig_.clock.SetDate(c.date);
  rig_.log.ToggleLog();
  rig_.log.ToggleLog();
  EXPECT_EQ(rig_.File(c.logName), c.expected);
  EXPECT_EQ(rig_.Names(), std::vector<std::string>{c.logName});
}

const std::string kOld = "OLD TEXT\r\n";
const std::string kTail127(127, 'b');

INSTANTIATE_TEST_SUITE_P(
    Files, SwitchOnAndOff,
    ::testing::Values(SwitchOnCase{"NoFileCreatesIt",
                                   nullptr,
                                   "",
                                   {2003, 3, 7},
                                   "RTTYLOG.txt",
                                   "\r\n" + Header("7:3:2003") + "\r\n"},
                      SwitchOnCase{"OneDigitDayAndMonth",
                                   nullptr,
                                   "",
                                   {2003, 3, 5},
                                   "RTTYLOG.txt",
                                   "\r\n" + Header("5:3:2003") + "\r\n"},
                      SwitchOnCase{"TwoDigitDayAndMonth",
                                   nullptr,
                                   "",
                                   {1999, 12, 31},
                                   "RTTYLOG.txt",
                                   "\r\n" + Header("31:12:1999") + "\r\n"},
                      SwitchOnCase{"ZeroDigitsKept",
                                   nullptr,
                                   "",
                                   {2010, 10, 20},
                                   "RTTYLOG.txt",
                                   "\r\n" + Header("20:10:2010") + "\r\n"},
                      SwitchOnCase{"ExistingFileContinued",
                                   "RTTYLOG.txt",
                                   kOld,
                                   {2003, 3, 7},
                                   "RTTYLOG.txt",
                                   kOld + kSwitchOn},
                      SwitchOnCase{"UnfinishedLineCompleted",
                                   "RTTYLOG.txt",
                                   "09:41>CQ CQ",
                                   {2003, 3, 7},
                                   "RTTYLOG.txt",
                                   "09:41>CQ CQ" + kSwitchOn},
                      SwitchOnCase{"UpperCaseNameContinued",
                                   "RTTYLOG.TXT",
                                   kOld,
                                   {2003, 3, 7},
                                   "RTTYLOG.TXT",
                                   kOld + kSwitchOn},
                      SwitchOnCase{"EndMarkCutAtTheFirst",
                                   "RTTYLOG.txt",
                                   kOld + "\x1A" + "junk\x1A",
                                   {2003, 3, 7},
                                   "RTTYLOG.txt",
                                   kOld + kSwitchOn},
                      SwitchOnCase{"EndMarkFirstOfTheLast128",
                                   "RTTYLOG.txt",
                                   kOld + "\x1A" + kTail127,
                                   {2003, 3, 7},
                                   "RTTYLOG.txt",
                                   kOld + kSwitchOn},
                      SwitchOnCase{"EndMarkBeforeTheLast128Kept",
                                   "RTTYLOG.txt",
                                   kOld + "\x1A" + kTail127 + "b",
                                   {2003, 3, 7},
                                   "RTTYLOG.txt",
                                   kOld + "\x1A" + kTail127 + "b" + kSwitchOn}),
    [](const ::testing::TestParamInfo<SwitchOnCase>& param) { return param.param.name; });

TEST(LogHeader, IsEightyOneCharactersForATwoDigitDate) {
  EXPECT_EQ(LogHeader({2003, 12, 24}).size(), 33u + 10u + 38u);
  EXPECT_EQ(LogHeader({2003, 3, 5}), Header("5:3:2003"));
}

TEST_F(LogFileTest, LabelNamesWhatF9DoesNext) {
  rig_.log.ToggleLog();
  EXPECT_TRUE(rig_.log.LogOn());
  EXPECT_EQ(rig_.Label(), "LogOff");
  EXPECT_EQ(rig_.LabelAttrs(), LogRig::Six(0x40));
  rig_.log.ToggleLog();
  EXPECT_FALSE(rig_.log.LogOn());
  EXPECT_EQ(rig_.Label(), "LogOn ");
  EXPECT_EQ(rig_.LabelAttrs(), LogRig::Six(0x70));
  EXPECT_EQ(rig_.DosServices().PendingIo(), 0);
}

// On in mid-line: the rest of the line follows the header without a stamp. Off in mid-line:
// the file ends there, and the next switch-on's line end completes that line.
TEST_F(LogFileTest, SwitchingOnAndOffInMidLine) {
  rig_.FeedText("RYRY");
  rig_.log.ToggleLog();
  rig_.FeedText("RY\rCQ CQ DE UA3\r\nPSE K");
  rig_.log.ToggleLog();
  rig_.FeedText("NOT LOGGED\r");
  rig_.log.ToggleLog();
  rig_.FeedText("TNX 73\r");
  rig_.log.ToggleLog();
  EXPECT_EQ(rig_.File(),
            kSwitchOn + "RY\r\n09:41>CQ CQ DE UA3\r\n09:41>PSE K" + kSwitchOn + "TNX 73\r\n09:41>");
  EXPECT_EQ(rig_.RowText(4), "RYRYRY");
}

struct TraceCase {
  const char* name;
  friend void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }
  bool rusEnabled;
  Bytes codes;
  std::string logged;
};

class WhatIsLogged : public LogFileTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(WhatIsLogged, OnlyWhatIsShown) {
  const TraceCase& c = GetParam();
  rig_.receiver.RusEnabled = c.rusEnabled;
  rig_.log.ToggleLog();
  rig_.Feed(c.codes);
  rig_.log.ToggleLog();
  EXPECT_EQ(rig_.File(), kSwitchOn + c.logged);
}

// Baudot codes: 1 E (3 in figures, Е in Cyrillic), 2 LF, 8 CR, 0 RUS, 27 FIGS, 31 LTRS, 9 D
// (0xFF in figures).
INSTANTIATE_TEST_SUITE_P(
    Codes, WhatIsLogged,
    ::testing::Values(TraceCase{"ShiftCodes", false, {1, 27, 27, 1, 31, 31, 1}, "E3E"},
                      TraceCase{"CodeZeroWithRusOff", false, {1, 0, 1}, "EE"},
                      TraceCase{"RusShiftWithRusOn",
                                true,
                                {1, 0, 1, 31, 1},
                                "E\x85"
                                "E"},
                      TraceCase{"LineFeeds", false, {1, 2, 2, 1}, "EE"},
                      TraceCase{"CrLf", false, {1, 8, 2, 1}, "E\r\n09:41>E"},
                      TraceCase{"FiguresCodeNineIs0xFF", false, {27, 9, 4, 1}, "\xFF 3"}),
    [](const ::testing::TestParamInfo<TraceCase>& param) { return param.param.name; });

TEST_F(LogFileTest, AsciiModeWritesNoLineEnds) {
  rig_.receiver.AsciiMode = true;
  rig_.log.ToggleLog();
  rig_.FeedBytes("cq de ua3\r\n73\r\x07!");
  rig_.log.ToggleLog();
  EXPECT_EQ(rig_.File(), kSwitchOn + "cq de ua373!");
}

// The file is written in 128-byte blocks: until a block is full it holds none of it.
TEST_F(LogFileTest, FileLagsTheScreenByLessThanABuffer) {
  rig_.log.ToggleLog();
  std::string expected = kSwitchOn;
  for (int i = 0; i < 300; ++i) {
    rig_.FeedText("E");
    expected += 'E';
    const std::size_t onDisk = expected.size() / 128 * 128;
    ASSERT_EQ(rig_.File(), expected.substr(0, onDisk)) << "after " << i + 1;
  }
  rig_.log.ToggleLog();
  EXPECT_EQ(rig_.File(), expected);
}

struct ExitCase {
  const char* name;
  friend void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }
  int pendingAtEnd;  // an I/O error the end left pending
};

class ExitHook : public LogFileTest, public ::testing::WithParamInterface<ExitCase> {
 protected:
  void SetUp() override {
    rig_.DosServices().SetExitProc([this] { ++nextRan_; });
    rig_.log.InstallExitHook();
  }
  int nextRan_ = 0;
};

TEST_P(ExitHook, WritesOutTheBufferAndClosesWhileLogging) {
  rig_.log.ToggleLog();
  rig_.FeedText("CQ CQ DE UA3");
  ASSERT_EQ(rig_.File(), "");
  rig_.DosServices().SetIoError(GetParam().pendingAtEnd);
  EXPECT_EQ(rig_.DosServices().RunExitChain(), std::nullopt);
  EXPECT_EQ(rig_.File(), kSwitchOn + "CQ CQ DE UA3");
  EXPECT_FALSE(rig_.log.LogOn());
  EXPECT_EQ(nextRan_, 1);
  EXPECT_EQ(rig_.DosServices().PendingIo(), GetParam().pendingAtEnd);
}

TEST_P(ExitHook, LeavesTheFileAloneWithTheLogOff) {
  rig_.dir.Write("RTTYLOG.txt", "OLD");
  rig_.log.ToggleLog();
  rig_.log.ToggleLog();
  rig_.FeedText("NOT LOGGED");
  rig_.DosServices().SetIoError(GetParam().pendingAtEnd);
  EXPECT_EQ(rig_.DosServices().RunExitChain(), std::nullopt);
  EXPECT_EQ(rig_.File(), "OLD" + kSwitchOn);
  EXPECT_EQ(nextRan_, 1);
  EXPECT_EQ(rig_.DosServices().PendingIo(), GetParam().pendingAtEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ExitHook,
    ::testing::Values(ExitCase{"Clean", 0},
                      ExitCase{"WithAnErrorPending", dos_error::kAccessDenied}),
    [](const ::testing::TestParamInfo<ExitCase>& param) { return param.param.name; });

}  // namespace
}  // namespace stentor
