// Every scenario in tests/e2e/scenarios/ against the real program, and the scenario format:
// what the parser makes of a line, the faults it names, and the runner noticing a step that
// does not hold.

#include "scenario.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "example_config.h"
#include "stentor_binary.h"

namespace stentor::e2e {
namespace {

using ::testing::HasSubstr;

const std::filesystem::path kScenarioDir = STENTOR_SCENARIO_DIR;

std::vector<std::filesystem::path> ScenarioFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(kScenarioDir)) {
    if (entry.path().extension() == ".scn") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

ScenarioSetup ExampleSetup() {
  return ScenarioSetup{kStentorBinary, ReadBytes(kExampleIni)};
}

TEST(Scenarios, EveryFileRunsThrough) {
  const auto files = ScenarioFiles();
  ASSERT_FALSE(files.empty()) << "no .scn files in " << kScenarioDir;
  const ScenarioSetup setup = ExampleSetup();
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    EXPECT_EQ(RunScenario(LoadScenario(file), setup), "");
  }
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

TEST(ScenarioFormat, LineTextsAreEncodedWithTheShiftsEachSideSends) {
  const Scenario scenario = ParseScenario(
      "# comment\r\n"
      "set dxcall=QZ9ZZ\n"
      "start\n"
      "\n"
      "play 73 ДА\\r\n"
      "play-bytes 27 4\n"
      "play 5\n"
      "expect-line CQ 73\\r\\n\n"
      "expect-idle 2\n"
      "expect-line ДА 5\n"
      "expect-quiet\n"
      "keys F1 Alt-F1 Ctrl-F5 Alt-x Click:1:78\n"
      "type \" a\\\\\"\n"
      "expect-screen 5 2 \"{stamp}RY \"\n"
      "expect-attr 1 53 6 40\n"
      "exit 0\n"
      "expect-log {stamp}RY\n",
      "format");
  EXPECT_EQ(scenario.settings, (std::map<std::string, std::string>{{"dxcall", "QZ9ZZ"}}));
  const auto& steps = scenario.steps;
  ASSERT_EQ(steps.size(), 13u);
  EXPECT_EQ(steps[0].action, StepAction::kStart);
  // The far station: FIGS 7 3, a bare space, RUS Д А, a bare CR; after raw FIGS no shift.
  EXPECT_EQ(steps[1].bytes, Bytes({27, 7, 1, 4, 0, 9, 3, 8}));
  EXPECT_EQ(steps[1].lineNumber, 5);
  EXPECT_EQ(steps[2].bytes, Bytes({27, 4}));
  EXPECT_EQ(steps[3].bytes, Bytes({16}));
  // The program: from RUS, LTRS before C; FIGS before 7; LTRS before CR, which is Latin.
  EXPECT_EQ(steps[4].bytes, Bytes({31, 14, 23, 4, 27, 7, 1, 31, 8, 2}));
  EXPECT_EQ(steps[4].idleCode, 0);
  EXPECT_EQ(steps[5].idleCode, 31);
  EXPECT_EQ(steps[6].bytes, Bytes({0, 9, 3, 31, 4, 27, 16}));
  EXPECT_EQ(steps[7].idleCode, 27);
  EXPECT_EQ(steps[8].bytes, "\x1bOP\x1b[1;3P\x1b[15;5~\x1bx\x1b[<0;78;1M\x1b[<0;78;1m");
  EXPECT_EQ(steps[9].bytes, " a\\");
  EXPECT_EQ(steps[10].bytes, "{stamp}RY ");
  EXPECT_EQ((std::vector<int>{steps[11].row, steps[11].col, steps[11].count, steps[11].value}),
            (std::vector<int>{1, 53, 6, 0x40}));
  EXPECT_EQ(steps[12].value, 0);
  EXPECT_EQ(scenario.logLines, std::vector<std::string>{"{stamp}RY"});
}

TEST(ScenarioFormat, FaultsAreNamedWithTheirLine) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  for (const Case& c : {
           Case{"keys F1\n", "bad:1: the program is not started yet"},
           Case{"start\nkeys F13\nexit 0\n", "bad:2: no key F13"},
           Case{"start\nplay cq\nexit 0\n", "bad:2: a character the far station cannot send"},
           Case{"start\nplay-bytes 32\nexit 0\n", "bad:2: not a 5-bit code: 32"},
           Case{"start\nexpect-line *\nexit 0\n", "bad:2: the program sends nothing"},
           Case{"start\nexpect-screen 26 1 x\nexit 0\n", "bad:2: no such cell"},
           Case{"start\nexpect-screen 1 78 abcd\nexit 0\n", "bad:2: the text runs past"},
           Case{"start\nexpect-attr 1 1 1 1G\nexit 0\n", "bad:2: not a number: 1G"},
           Case{"start\nexpect-log ж\nexit 0\n", "bad:2: a character the log cannot hold"},
           Case{"start\nsignal KILL\nexit 0\n", "bad:2: signal TERM, HUP or INT"},
           Case{"start\nset a=b\nexit 0\n", "bad:2: set after start"},
           Case{"start\nplay \\t\nexit 0\n", "bad:2: unknown escape \\t"},
           Case{"start\nfrobnicate\nexit 0\n", "bad:2: no step frobnicate"},
           Case{"start\nexit 0\nkeys F1\n", "bad:3: a step after exit"},
           Case{"start\nkeys F1\n", "bad:2: no exit at the end"},
       }) {
    try {
      ParseScenario(c.text, "bad");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ScenarioError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.text;
    }
  }
}

// The runner must notice a step that does not hold: a wrong byte on the line, a wrong exit
// code, a log line that differs (each found without waiting for a timeout).
TEST(ScenarioRunner, ReportsTheFirstStepThatDoesNotHold) {
  constexpr std::string_view kLogged =
      "start\n"
      "keys F9\n"
      "expect-screen 1 53 LogOff\n"
      "play RY\\r\n"
      "expect-screen 5 2 {stamp}\n"
      "keys Alt-x\n"
      "exit 0\n"
      "expect-log\n"
      "expect-log ----------------------- logon on {date}--------------------------------------\n";
  struct Case {
    std::string text;
    std::string_view report;  // empty: the scenario holds
  };
  const ScenarioSetup setup = ExampleSetup();
  for (const Case& c : {
           Case{std::string(kLogged) + "expect-log RY\nexpect-log {stamp}\n", ""},
           Case{std::string(kLogged) + "expect-log RX\nexpect-log {stamp}\n",
                "test:7: exit 0\n  the log differs"},
           Case{"start\nkeys Ctrl-F6\nexpect-screen 2 45 COM1:1200\nkeys Alt-F2 F10\n"
                "expect-line QZ1ABC DE QZ7XX\\r\\n\nkeys Alt-x\nexit 0\n",
                "test:5: expect-line QZ1ABC DE QZ7XX\\r\\n\n  expected on the line:"},
           Case{"start\nkeys Alt-x\nexit 255\n", "test:3: exit 255\n  ended with"},
       }) {
    const std::string report = RunScenario(ParseScenario(c.text, "test"), setup);
    if (c.report.empty()) {
      EXPECT_EQ(report, "") << c.text;
    } else {
      EXPECT_THAT(report, HasSubstr(c.report)) << c.text;
    }
  }
}

}  // namespace
}  // namespace stentor::e2e
