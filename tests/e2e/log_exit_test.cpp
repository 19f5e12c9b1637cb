// The log on every way out: with F9 on and text received (less than the log's 128-byte
// buffer, so none of it has been written yet), each end of the program leaves RTTYLOG.txt
// holding all of it.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>

#include "baudot_codes.h"
#include "example_config.h"
#include "program_on_line.h"
#include "stentor_binary.h"

namespace stentor::e2e {
namespace {

constexpr std::string_view kLogName = "RTTYLOG.txt";

// The header line as the log writes it on a date: day and month without leading zeros.
std::string Header(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  return "----------------------- logon on " + std::to_string(local.tm_mday) + ":" +
         std::to_string(local.tm_mon + 1) + ":" + std::to_string(local.tm_year + 1900) +
         "--------------------------------------";
}

struct WayOut {
  std::string name;
  std::string keys;  // sent to the terminal, or
  int signal = 0;    // sent to the program
  ExitStatus status;
};

void PrintTo(const WayOut& way, std::ostream* out) {
  *out << way.name;
}

class LogOnEveryWayOutTest : public ::testing::TestWithParam<WayOut> {};

TEST_P(LogOnEveryWayOutTest, LeavesEverythingReceivedInTheLog) {
  const WayOut& way = GetParam();
  PtyOptions options;
  if (const char* zone = std::getenv("TZ")) options.env["TZ"] = zone;
  ProgramOnLine run(kStentorBinary, ReadBytes(kExampleIni), {}, options);
  PtySession& s = run.Session();
  ASSERT_TRUE(run.FirstScreen()) << s.Dump();
  const std::time_t before = std::time(nullptr);
  s.Send(keys::F(3) + keys::F(9));  // the Cyrillic shift on, the log on
  ASSERT_TRUE(s.WaitForText(1, "F9-LogOff")) << s.Dump();
  run.Play("CQ DE QZ1ABC\rTNX 73 ДА\r");
  ASSERT_TRUE(s.WaitUntil([&] { return s.Text(6, 7, 1) == ">"; })) << s.Dump();
  ASSERT_EQ(s.Text(5, 8, 9), "TNX 73 ДА") << s.Dump();
  const std::string stamps[] = {s.Text(5, 2, 6), s.Text(6, 2, 6)};

  if (way.signal != 0) {
    ::kill(s.Pid(), way.signal);
  } else {
    s.Send(way.keys);
  }
  EXPECT_EQ(s.WaitForExit(), way.status);
  EXPECT_FALSE(s.AltScreen());
  const auto log = run.Dir().Read(kLogName);
  ASSERT_TRUE(log.has_value()) << "no " << kLogName;
  // ДА in code page 866.
  const std::string received = "CQ DE QZ1ABC\r\n" + stamps[0] + "TNX 73 \x84\x80\r\n" + stamps[1];
  const std::string withHeaderOf[] = {"\r\n" + Header(before) + "\r\n" + received,
                                      "\r\n" + Header(std::time(nullptr)) + "\r\n" + received};
  EXPECT_TRUE(*log == withHeaderOf[0] || *log == withHeaderOf[1])
      << baudot::Cp866ToUtf8(*log) << "\nexpected\n"
      << withHeaderOf[0];
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, LogOnEveryWayOutTest,
    ::testing::Values(WayOut{"AltX", keys::Alt('x'), 0, ExitStatus::Exited(0)},
                      WayOut{"ExitClick", keys::Click(1, 78), 0, ExitStatus::Exited(0)},
                      WayOut{"CtrlC", std::string(keys::kCtrlC), 0, ExitStatus::Exited(255)},
                      WayOut{"Sigterm", "", SIGTERM, ExitStatus::Exited(128 + SIGTERM)},
                      WayOut{"Sighup", "", SIGHUP, ExitStatus::Exited(128 + SIGHUP)}),
    [](const ::testing::TestParamInfo<WayOut>& way) { return way.param.name; });

}  // namespace
}  // namespace stentor::e2e
