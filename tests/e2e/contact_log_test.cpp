// The log of contacts, end to end: F1 a call, an exchange received on the line, F5 and Enter,
// and the ADIF file read back field by field; the clock, stamps and log dates in UTC; calls
// worked before; the exchange placeholders; a log that cannot be written.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "adif_text.h"
#include "example_config.h"
#include "pc_attribute.h"
#include "program_on_line.h"
#include "pty_session.h"
#include "stentor_binary.h"

namespace stentor::e2e {
namespace {

constexpr std::string_view kAdifName = "stentor.adi";
constexpr int kWindowTitleRow = 4;  // the contact window's top border
constexpr int kNoteRow = 11;

// A moment as the program would show it with the given offset from UTC (seconds).
struct Moment {
  std::tm civil{};
  explicit Moment(std::time_t when, long offset = 0) {
    const std::time_t shifted = when + offset;
    ::gmtime_r(&shifted, &civil);
  }
  std::string Hour() const { return Two(civil.tm_hour); }
  std::string Hhmm() const { return Two(civil.tm_hour) + Two(civil.tm_min); }
  std::string AdifDate() const {
    return std::to_string(civil.tm_year + 1900) + Two(civil.tm_mon + 1) + Two(civil.tm_mday);
  }
  std::string LogDate() const {
    return std::to_string(civil.tm_mday) + ":" + std::to_string(civil.tm_mon + 1) + ":" +
           std::to_string(civil.tm_year + 1900);
  }
  static std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }
};

bool WindowShown(PtySession& s) {
  return s.Text(kWindowTitleRow, 1, 80).find("Log the contact") != std::string::npos;
}

// Opens the contact window and waits for it to be drawn whole: the cursor, placed last, in
// one of its fields (rows 5 to 9, from column 18).
::testing::AssertionResult OpenWindow(PtySession& s) {
  s.Send(keys::F(5));
  if (s.WaitUntil([&] {
        const Position cursor = s.Cursor();
        return WindowShown(s) && cursor.row >= 5 && cursor.row <= 9 && cursor.col >= 18;
      }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no contact window\n" << s.Dump();
}

// Enters a call with F1 and waits until row 2 shows it.
::testing::AssertionResult EnterCall(PtySession& s, const std::string& call) {
  s.Send(keys::F(1) + call + std::string(keys::kEnter));
  if (s.WaitUntil([&] { return s.Text(2, 13, static_cast<int>(call.size()) + 1) == call + " "; }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "row 2 does not show " << call << "\n" << s.Dump();
}

// Enter in the window, then waits until it is gone and the file holds `records` records.
AdifText LogAndRead(ProgramOnLine& run, const std::filesystem::path& file, std::size_t records) {
  PtySession& s = run.Session();
  s.Send(keys::kEnter);
  AdifText adif;
  s.WaitUntil([&] {
    if (WindowShown(s)) return false;
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    adif = ParseAdif(bytes);
    return adif.records.size() >= records;
  });
  return adif;
}

TEST(ContactLogTest, F5LogsTheContactInAdifWithEveryField) {
  ProgramOnLine run(kStentorBinary, ReadBytes(kExampleIni));
  PtySession& s = run.Session();
  ASSERT_TRUE(run.FirstScreen()) << s.Dump();

  // Esc leaves nothing.
  ASSERT_TRUE(OpenWindow(s));
  s.Send("IVAN" + std::string(keys::kEsc));
  ASSERT_TRUE(s.WaitUntil([&] { return !WindowShown(s); })) << s.Dump();
  EXPECT_FALSE(run.Dir().Read(kAdifName).has_value());

  const std::time_t before = std::time(nullptr);
  ASSERT_TRUE(EnterCall(s, "qz2def"));
  run.Play("QZ7XT DE QZ2DEF UR 579 NAME IVAN QTH MOSCOW K\r");
  ASSERT_TRUE(s.WaitForText(4, "NAME IVAN")) << s.Dump();
  ASSERT_TRUE(OpenWindow(s));
  EXPECT_TRUE(s.WaitForText(5, "Call     : qz2def ")) << s.Dump();
  EXPECT_TRUE(s.WaitForText(kNoteRow, "│ New call ")) << s.Dump();
  // The cursor starts in the name field; Up goes to the report received.
  s.Send(std::string(keys::kUp) + "579" + std::string(keys::kDown) + "Иван" +
         std::string(keys::kTab) + "MOSCOW" + std::string(keys::kTab) + "PSE QSL <73>");
  ASSERT_TRUE(s.WaitForText(9, "PSE QSL <73>")) << s.Dump();
  const AdifText adif = LogAndRead(run, run.Dir() / kAdifName, 1);
  const std::time_t after = std::time(nullptr);

  ASSERT_EQ(adif.problem, "");
  EXPECT_NE(adif.preamble, "");
  EXPECT_EQ(adif.header.at("ADIF_VER").substr(0, 3), "3.1");
  EXPECT_EQ(adif.header.at("PROGRAMID"), "Stentor");
  EXPECT_FALSE(adif.header.at("PROGRAMVERSION").empty());
  EXPECT_EQ(adif.header.at("CREATED_TIMESTAMP").size(), 15u);
  ASSERT_EQ(adif.records.size(), 1u) << s.Dump();
  AdifText::Fields record = adif.records[0];
  const std::string dates[] = {Moment(before).AdifDate(), Moment(after).AdifDate()};
  EXPECT_TRUE(record["QSO_DATE"] == dates[0] || record["QSO_DATE"] == dates[1]);
  EXPECT_TRUE(record["QSO_DATE_OFF"] == dates[0] || record["QSO_DATE_OFF"] == dates[1]);
  EXPECT_EQ(record["TIME_ON"].size(), 6u);
  EXPECT_LE(record["QSO_DATE"] + record["TIME_ON"], record["QSO_DATE_OFF"] + record["TIME_OFF"]);
  for (const char* name : {"QSO_DATE", "TIME_ON", "QSO_DATE_OFF", "TIME_OFF", "STX"}) {
    record.erase(name);
  }
  const AdifText::Fields expected{
      {"CALL", "QZ2DEF"},
      {"MODE", "RTTY"},
      {"RST_SENT", "599"},
      {"RST_RCVD", "579"},
      {"NAME", "Ivan"},
      {"QTH", "MOSCOW"},
      {"COMMENT", "PSE QSL <73>"},
      {"STATION_CALLSIGN", "QZ7XT"},
      {"MY_GRIDSQUARE", "KO85TS"},
      {"TX_PWR", "100"},
  };
  // No rig is wired, so there is no FREQ and no BAND.
  EXPECT_EQ(record, expected);
  EXPECT_EQ(s.Text(1, 19, 8), "    USOS") << "row 1 as it was";

  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
}

struct ZoneCase {
  std::string name;
  std::string utc;  // the [log] utc= value
  bool showsUtc;
};

void PrintTo(const ZoneCase& c, std::ostream* out) {
  *out << c.name;
}

class ClockZoneTest : public ::testing::TestWithParam<ZoneCase> {};

// The time zone is chosen so that the local date is not the UTC date right now.
TEST_P(ClockZoneTest, ClockStampsAndLogHeaderFollowTheSetting) {
  const ZoneCase& c = GetParam();
  const std::time_t now = std::time(nullptr);
  const bool lateInTheDay = Moment(now).civil.tm_hour >= 12;
  const long localOffset = lateInTheDay ? 13 * 3600 : -12 * 3600;
  PtyOptions options;
  options.env["TZ"] = lateInTheDay ? "XST-13" : "XST+12";
  ProgramOnLine run(kStentorBinary, ReadBytes(kExampleIni), {{"utc", c.utc}}, options);
  PtySession& s = run.Session();
  ASSERT_TRUE(run.FirstScreen()) << s.Dump();
  const long offset = c.showsUtc ? 0 : localOffset;

  const std::time_t before = std::time(nullptr);
  const std::string hours[] = {Moment(before, offset).Hour(), Moment(before + 2, offset).Hour()};
  const std::string clockHour = s.Text(2, 34, 2);
  EXPECT_TRUE(clockHour == hours[0] || clockHour == hours[1]) << s.Dump();
  if (c.showsUtc) {
    EXPECT_TRUE(s.WaitUntil([&] { return s.Text(2, 42, 1) == "z"; })) << s.Dump();
  } else {
    EXPECT_EQ(s.Text(2, 42, 1), " ") << s.Dump();
  }

  s.Send(keys::F(9));
  ASSERT_TRUE(s.WaitForText(1, "F9-LogOff")) << s.Dump();
  run.Play("\rRYRY\r");
  ASSERT_TRUE(s.WaitUntil([&] { return s.Text(6, 7, 1) == ">"; })) << s.Dump();
  const std::string stampHour = s.Text(5, 2, 2);
  EXPECT_TRUE(stampHour == hours[0] || stampHour == hours[1]) << s.Dump();
  s.Send(keys::F(9));
  ASSERT_TRUE(s.WaitForText(1, "F9-LogOn")) << s.Dump();
  const std::optional<std::string> log = run.Dir().Read("RTTYLOG.txt");
  ASSERT_TRUE(log.has_value());
  const std::string header = log->substr(2, log->find('\r', 2) - 2);
  const std::string logDates[] = {Moment(before, offset).LogDate(),
                                  Moment(std::time(nullptr), offset).LogDate()};
  EXPECT_TRUE(header.find(" logon on " + logDates[0] + "-") != std::string::npos ||
              header.find(" logon on " + logDates[1] + "-") != std::string::npos)
      << header << " is not dated " << logDates[0];
}

INSTANTIATE_TEST_SUITE_P(Zones, ClockZoneTest,
                         ::testing::Values(ZoneCase{"Utc", "on", true},
                                           ZoneCase{"Local", "off", false}),
                         [](const ::testing::TestParamInfo<ZoneCase>& c) { return c.param.name; });

TEST(ContactLogTest, MarksACallWorkedBeforeAndShowsItsLastContact) {
  // Another logger's file: lower-case names, LF line ends, no blanks, the older contact last.
  const TempDir prior("stentor-prior");
  const std::string earlier =
      "Exported elsewhere\n<adif_ver:5>3.1.0<eoh>\n"
      "<call:6>QZ3XYZ<qso_date:8>20251105<time_on:4>1830<band:3>20M<mode:4>RTTY<eor>\n"
      "<call:6>qz3xyz<qso_date:8>20240101<time_on:6>090000<freq:5>7.040<eor>\n";
  prior.Write("prior.adi", earlier);
  ProgramOnLine run(kStentorBinary, ReadBytes(kExampleIni),
                    {{"adif", (prior / "prior.adi").string()}});
  PtySession& s = run.Session();
  ASSERT_TRUE(run.FirstScreen()) << s.Dump();

  ASSERT_TRUE(EnterCall(s, "QZ3XYZ"));
  EXPECT_TRUE(s.WaitUntil([&] { return PcAttribute(s.CellAt(2, 13)) == 0x0E; }))
      << "a call worked before is yellow\n"
      << s.Dump();
  ASSERT_TRUE(OpenWindow(s));
  EXPECT_TRUE(s.WaitForText(kNoteRow, "│ Worked before: 2025-11-05 18:30z 20m ")) << s.Dump();
  s.Send(keys::kEsc);
  ASSERT_TRUE(s.WaitUntil([&] { return !WindowShown(s); })) << s.Dump();

  ASSERT_TRUE(EnterCall(s, "QZ9NEW"));
  EXPECT_TRUE(s.WaitUntil([&] { return PcAttribute(s.CellAt(2, 13)) == 0x0C; }))
      << "a new call is light red\n"
      << s.Dump();
  ASSERT_TRUE(OpenWindow(s));
  const AdifText adif = LogAndRead(run, prior / "prior.adi", 3);
  ASSERT_EQ(adif.records.size(), 3u) << s.Dump();
  EXPECT_EQ(adif.records[2].at("CALL"), "QZ9NEW");
  // Once logged, the call is worked before.
  EXPECT_TRUE(s.WaitUntil([&] { return PcAttribute(s.CellAt(2, 13)) == 0x0E; })) << s.Dump();
  const auto file = prior.Read("prior.adi");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->substr(0, earlier.size()), earlier) << "the file is only appended to";
  EXPECT_EQ(file->find("<EOH>"), std::string::npos) << "no second header";
}

TEST(ContactLogTest, ExchangePlaceholdersCountUpWithEachContact) {
  ProgramOnLine run(kStentorBinary, ReadBytes(kExampleIni),
                    {{"text1", "UR @RST NR @NR @UTC"}, {"nr", "7"}});
  PtySession& s = run.Session();
  ASSERT_TRUE(run.FirstScreen()) << s.Dump();
  for (const std::string& number : std::vector<std::string>{"007", "008", "009"}) {
    const std::time_t before = std::time(nullptr);
    s.Send(keys::F(1, keys::kAlt));
    ASSERT_TRUE(s.WaitForText(21, "UR 599 NR " + number + " ")) << s.Dump();
    ASSERT_TRUE(s.WaitUntil([&] {
      const std::string digits = s.Text(21, 16, 4);
      return digits.find_first_not_of("0123456789") == std::string::npos;
    })) << s.Dump();
    const std::string hhmm = s.Text(21, 16, 4);
    EXPECT_TRUE(hhmm == Moment(before).Hhmm() || hhmm == Moment(std::time(nullptr)).Hhmm())
        << s.Dump();
    s.Send(std::string(keys::kDelete));
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text(21, 2, 10) == std::string(10, ' '); }));
    if (number == "009") break;
    ASSERT_TRUE(OpenWindow(s));
    const AdifText adif = LogAndRead(run, run.Dir() / kAdifName, number == "007" ? 1 : 2);
    ASSERT_FALSE(adif.records.empty()) << s.Dump();
    EXPECT_EQ(adif.records.back().at("STX"), number == "007" ? "7" : "8");
  }
}

TEST(ContactLogTest, AnUnwritableLogShowsTheFailureAndTheProgramGoesOn) {
  ProgramOnLine run(kStentorBinary, ReadBytes(kExampleIni), {{"adif", "no-such-dir/log.adi"}});
  PtySession& s = run.Session();
  ASSERT_TRUE(run.FirstScreen()) << s.Dump();
  ASSERT_TRUE(OpenWindow(s));
  s.Send(keys::kEnter);
  ASSERT_TRUE(s.WaitForText(kNoteRow, "Not logged: log.adi: No such file or directory"))
      << s.Dump();
  EXPECT_TRUE(s.WaitUntil([&] { return s.Text(1, 19, 3) == "ADI"; })) << s.Dump();
  EXPECT_EQ(s.Text(1, 22, 5), " USOS") << "the notice leaves its neighbours alone";
  EXPECT_EQ(PcAttribute(s.CellAt(1, 19)), 0x4F);
  EXPECT_TRUE(WindowShown(s)) << "the contact is kept for another try";
  s.Send(keys::kEsc);
  ASSERT_TRUE(s.WaitUntil([&] { return !WindowShown(s); })) << s.Dump();
  run.Play("QZ1ABC DE QZ7XT\r");
  EXPECT_TRUE(s.WaitForText(4, "QZ1ABC DE QZ7XT")) << s.Dump();
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
}

TEST(ContactLogTest, ALogThatCannotBeReadAtStartIsShownAndTheWindowSaysWhy) {
  const TempDir elsewhere("stentor-adif-dir");
  std::filesystem::create_directory(elsewhere / "log.adi");
  ProgramOnLine run(kStentorBinary, ReadBytes(kExampleIni),
                    {{"adif", (elsewhere / "log.adi").string()}});
  PtySession& s = run.Session();
  ASSERT_TRUE(run.FirstScreen()) << s.Dump();
  EXPECT_TRUE(s.WaitUntil([&] { return s.Text(1, 19, 8) == "ADI USOS"; })) << s.Dump();
  ASSERT_TRUE(OpenWindow(s));
  EXPECT_TRUE(s.WaitForText(kNoteRow, "Log not read at start: log.adi: not a regular file"))
      << s.Dump();
  s.Send(keys::kEsc);
  ASSERT_TRUE(s.WaitUntil([&] { return !WindowShown(s); })) << s.Dump();
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
}

TEST(ContactLogTest, ARigOnHamlibGivesTheFrequencyAndTheBand) {
  // The sound-card modem recording what it sends, its PTT on hamlib's dummy rig (no radio).
  TempDir dir;
  dir.WriteIni("[personal]\r\nmycall=QZ7XT\r\ndxcall=QZ1ABC\r\n[comport]\r\nport=1\r\ncom1=wav:," +
               (dir.Path() / "out.wav").string() + "\r\n[modem]\r\nptt=hamlib:1:/dev/null\r\n");
  // Hamlib keeps its rig registrations to the end; in a sanitizer build the leak checker
  // would count them, so it is told they are hamlib's (it still checks everything else).
  dir.Write("lsan.supp", "leak:rig_register\n");
  PtyOptions options = StentorOptions(dir.Path());
  const char* lsan = std::getenv("LSAN_OPTIONS");
  options.env["LSAN_OPTIONS"] = std::string(lsan != nullptr ? lsan : "") +
                                ":suppressions=" + (dir.Path() / "lsan.supp").string();
  PtySession s(options);
  ASSERT_TRUE(s.WaitForText(2, "COM1: 45 BAUD")) << s.Dump();
  ASSERT_TRUE(OpenWindow(s));
  s.Send(keys::kEnter);
  AdifText adif;
  ASSERT_TRUE(s.WaitUntil([&] {
    adif = ParseAdif(dir.Read(kAdifName).value_or(""));
    return !WindowShown(s) && adif.records.size() == 1;
  })) << s.Dump();
  ASSERT_EQ(adif.problem, "");
  const AdifText::Fields& record = adif.records[0];
  ASSERT_EQ(record.count("FREQ"), 1u);
  EXPECT_EQ(record.at("FREQ"), "145.000000");
  EXPECT_EQ(record.at("BAND"), "2m");
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
}

}  // namespace
}  // namespace stentor::e2e
