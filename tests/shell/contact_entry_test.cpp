// Logging contacts on the PC model with a manual clock: when a contact starts and ends, the
// clock in UTC, and the window's keys.

#include "shell/contact_entry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "contactlog/adif_reader.h"
#include "platform/record_file.h"
#include "shell/program_fixture.h"

namespace stentor {
namespace {

constexpr Micros kMinute = 60 * kMicrosPerSecond;
constexpr Micros kHour = 60 * kMinute;
constexpr std::uint8_t kF1 = 0x3B, kF5 = 0x3F, kF9 = 0x43, kF10 = 0x44;
constexpr std::uint8_t kUp = 0x48, kShiftTab = 0x0F;
constexpr std::uint8_t kEnter = 0x0D, kEsc = 0x1B, kTab = 0x09;

using Record = std::map<std::string, std::string>;

class ContactEntryTest : public ProgramTest {
 protected:
  explicit ContactEntryTest(std::string_view ini = kTestIni) : ProgramTest(ini) {
    clock_.SetDate({2026, 12, 24});
    clock_.SetTime({12, 0, 0, 0});
    clock_.SetUtcOffset(2 * kHour);  // local time is UTC + 2
  }

  std::vector<Record> Records() {
    std::string text, problem;
    ReadWholeFile(dir_.Path() / "stentor.adi", &text, &problem);
    std::vector<Record> records;
    ForEachAdifRecord(text, [&](std::span<const AdifFieldView> fields) {
      Record record;
      for (const AdifFieldView& f : fields) record[std::string(f.name)] = std::string(f.value);
      records.push_back(record);
    });
    return records;
  }

  void LogNow() {
    Extended(kF5);
    Key(kEnter);
    RunKeys();
  }
};

TEST_F(ContactEntryTest, TheContactRunsFromTheCallsEntryToItsLoggingInUtc) {
  Start();
  Extended(kF1);
  Type("QZ2DEF");
  Key(kEnter);
  RunKeys();
  clock_.Advance(5 * kMinute + 7 * kMicrosPerSecond);
  LogNow();
  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].at("CALL"), "QZ2DEF");
  EXPECT_EQ(records[0].at("QSO_DATE"), "20261224");
  EXPECT_EQ(records[0].at("TIME_ON"), "100000");
  EXPECT_EQ(records[0].at("TIME_OFF"), "100507");
  EXPECT_EQ(records[0].at("STX"), "1");
}

TEST_F(ContactEntryTest, WithoutF1TheFirstKeyingStartsItAndFailingThatTheLogKey) {
  Start();
  clock_.Advance(kMinute);
  Extended(kF10);  // keyed at 10:01:00 UTC
  RunKeys();
  clock_.Advance(kMinute);
  Extended(kF10);
  RunKeys();
  clock_.Advance(kMinute);
  Extended(kF10);  // a second keying does not move the start
  RunKeys();
  Extended(kF10);
  RunKeys();
  clock_.Advance(kMinute);
  LogNow();
  clock_.Advance(kMinute);
  LogNow();  // nothing since the last contact: it starts when logged
  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].at("TIME_ON"), "100100");
  EXPECT_EQ(records[1].at("TIME_ON"), records[1].at("TIME_OFF"));
  EXPECT_EQ(records[1].at("STX"), "2");
}

TEST_F(ContactEntryTest, TabAndUpGoRoundTheFieldsAndEscLeavesTheDraftAsItWas) {
  Start();
  Extended(kF5);
  Extended(kUp);  // from the name to the report received
  Type("449");
  Key(kEsc);
  RunKeys();
  EXPECT_TRUE(Records().empty());
  LogNow();
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].at("RST_RCVD"), "599") << "Esc kept nothing";
  Extended(kF5);
  Type("ANNA");
  Key(kTab);
  Type("RIGA");
  Key(kTab);            // the comment
  Key(kTab);            // round to the call
  Extended(kShiftTab);  // back to the comment
  Type("TNX");
  Extended(kUp);
  Extended(kUp);
  Extended(kUp);  // the report received
  Type("57");
  Key(kEnter);
  RunKeys();
  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].at("NAME"), "ANNA");
  EXPECT_EQ(records[1].at("QTH"), "RIGA");
  EXPECT_EQ(records[1].at("COMMENT"), "TNX");
  EXPECT_EQ(records[1].at("RST_RCVD"), "57");
  EXPECT_EQ(records[1].at("RST_SENT"), "599");
}

TEST_F(ContactEntryTest, TheReportSentStaysAsLoggedForTheNextContactAndForAtRst) {
  Start();
  Extended(kF5);
  Extended(kUp);
  Extended(kUp);  // the report sent
  Type("579");
  Key(kEnter);
  RunKeys();
  LogNow();
  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].at("RST_SENT"), "579");
  const ExchangeValues exchange = program_->Contacts().Exchange();
  EXPECT_EQ(exchange.rst, "579");
  EXPECT_EQ(exchange.nr, "003");
  EXPECT_EQ(exchange.utc, "1000");
}

class NoCallTest : public ContactEntryTest {
 protected:
  NoCallTest() : ContactEntryTest("[personal]\r\nmycall=QZ7XT\r\n") {}
};

TEST_F(NoCallTest, EnterWithoutACallLogsNothingAndTheWindowStaysForTheCall) {
  Start();
  Extended(kF5);
  Key(kEnter);     // refused: no call
  Type("QZ3XYZ");  // still in the call field, which is where an empty call starts
  Key(kEnter);
  RunKeys();
  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].at("CALL"), "QZ3XYZ");
}

class UtcClockTest : public ContactEntryTest {
 protected:
  UtcClockTest() : ContactEntryTest(std::string(kTestIni) + "[log]\r\nutc=on\r\n") {
    clock_.SetTime({1, 30, 0, 0});  // 23:30 UTC the day before
  }
};

TEST_F(UtcClockTest, ClockStampsAndTheLogsDateAreUtcAndTheClockSaysSo) {
  Start();
  clock_.Advance(kMicrosPerSecond);
  Pass();
  EXPECT_EQ(Row(2, 34, 9), "23:30:01z");
  Extended(kF9);
  RunKeys();
  Extended(kF9);
  RunKeys();
  std::string log, problem;
  ReadWholeFile(dir_.Path() / "RTTYLOG.txt", &log, &problem);
  EXPECT_NE(log.find(" logon on 23:12:2026-"), std::string::npos) << log;
}

TEST_F(ContactEntryTest, LocalTimeShowsNoMark) {
  Start();
  clock_.Advance(kMicrosPerSecond);
  Pass();
  EXPECT_EQ(Row(2, 34, 9), "12:00:01 ");
}

}  // namespace
}  // namespace stentor
