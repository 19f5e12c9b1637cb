// Files in the program's way that are not what they seem: a FIFO nobody reads in the log's
// place, a file-size limit, and control characters in a device's name. The program neither
// blocks nor dies of them; an end signal ends it at once with the terminal put back.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <string>

#include "example_config.h"
#include "program_on_line.h"
#include "stentor_binary.h"
#include "temp_dir.h"

namespace stentor::e2e {
namespace {

using std::chrono::milliseconds;

constexpr std::string_view kLogName = "RTTYLOG.txt";
constexpr milliseconds kEndBound{2000};

// Lines of received text, each with its line end.
std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "CQ CQ DE QZ1ABC QZ1ABC PSE K\r";
  return text;
}

TEST(HostileFilesTest, AFifoAsTheLogFailsAtOnceAndSigtermStillEndsTheProgram) {
  ProgramOnLine run(kStentorBinary, ReadBytes(kExampleIni));
  PtySession& s = run.Session();
  ASSERT_EQ(::mkfifo((run.Dir() / kLogName).c_str(), 0600), 0);
  ASSERT_TRUE(run.FirstScreen()) << s.Dump();
  s.Send(keys::F(9));
  ASSERT_TRUE(s.WaitForText(1, "F9-LogErr")) << s.Dump();
  run.Play(Lines(3));
  ASSERT_TRUE(s.WaitForScreenText("PSE K")) << s.Dump();
  ::kill(s.Pid(), SIGTERM);
  EXPECT_EQ(s.WaitForExit(kEndBound), ExitStatus::Exited(128 + SIGTERM)) << s.Dump();
  EXPECT_FALSE(s.AltScreen());
}

// `ulimit -f 1`: the log stops at 1024 bytes with "LogErr" (no SIGXFSZ), the program goes on
// receiving and ends normally with the terminal put back. At 1200 baud, so that the text
// comes in a few seconds.
TEST(HostileFilesTest, AFileSizeLimitStopsLoggingOnly) {
  PtyOptions options;
  options.args = {"-c", "ulimit -f 1 && exec '" + kStentorBinary.string() + "'"};
  ProgramOnLine run("/bin/bash", ReadBytes(kExampleIni), {}, options);
  PtySession& s = run.Session();
  ASSERT_TRUE(run.FirstScreen()) << s.Dump();
  s.Send(keys::F(6, keys::kCtrl) + keys::F(9));
  ASSERT_TRUE(s.WaitForText(2, "COM1:1200")) << s.Dump();
  ASSERT_TRUE(s.WaitForText(1, "F9-LogOff")) << s.Dump();
  run.Play(Lines(40));  // about 1400 bytes in the log
  ASSERT_TRUE(s.WaitForText(1, "F9-LogErr", std::chrono::seconds(30))) << s.Dump();
  run.Play("TNX 73\r");
  ASSERT_TRUE(s.WaitForScreenText("TNX 73", std::chrono::seconds(30))) << s.Dump();
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0)) << s.Dump();
  EXPECT_FALSE(s.AltScreen());
  const auto log = run.Dir().Read(kLogName);
  ASSERT_TRUE(log.has_value());
  EXPECT_EQ(log->size(), 1024u);
}

// The exit line names the device as the configuration gives it, with its control characters
// shown escaped: none of them reaches the terminal, and a NUL does not cut the name short.
TEST(HostileFilesTest, TheExitLineShowsControlCharactersEscaped) {
  TempDir dir;
  constexpr std::string_view kDevice("/dev/x\x1b]2;OWNED\x07y\0z", 19);
  const std::string device(kDevice);
  dir.WriteIni(WithValues(ReadBytes(kExampleIni), {{"com1", device}}));
  PtySession s(StentorOptions(dir.Path()));
  ASSERT_TRUE(s.WaitForText(1, "Alt-X eXit")) << s.Dump();
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0)) << s.Dump();
  EXPECT_TRUE(s.WaitForScreenText("/dev/x\\x1b]2;OWNED\\x07y\\x00z: no such device")) << s.Dump();
  EXPECT_EQ(s.RawOutput().find("\x1b]2;"), std::string::npos);
  EXPECT_EQ(s.RawOutput().find('\x07'), std::string::npos);
}

// A terminal that cannot place the cursor would get every row drawn on its bottom line: the
// program refuses it before it starts, with exit code 1.
TEST(HostileFilesTest, ADumbTerminalIsRefused) {
  TempDir dir;
  dir.CopyIn(kExampleIni, TempDir::kIniName);
  PtyOptions options = StentorOptions(dir.Path());
  options.env["TERM"] = "dumb";
  PtySession s(options);
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(1)) << s.Dump();
  EXPECT_TRUE(s.WaitForScreenText("terminal type \"dumb\" cannot place the cursor")) << s.Dump();
}

}  // namespace
}  // namespace stentor::e2e
