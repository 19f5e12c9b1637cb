// Files in the program's way that are not what they seem: a FIFO nobody reads in the log's
// place, a file-size limit, and control characters in a device's name. The program neither
// blocks nor dies of them; an end signal ends it at once with the terminal put back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// The system call the process waits in, from /proc; -1 when it cannot be read.
long WaitingIn(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  in >> number;
  return in ? number : -1;
}

// The terminal's output stopped (its flow control): the program gets stuck in a write to the
// terminal, a call that does not come back. SIGTERM still ends it within the bound, with the
// terminal's modes put back.
TEST(HostileFilesTest, SigtermEndsAProgramStuckInAWriteToItsTerminal) {
  ProgramOnLine run(kStentorBinary, ReadBytes(kExampleIni));
  PtySession& s = run.Session();
  ASSERT_TRUE(run.FirstScreen()) << s.Dump();
  const auto terminal = std::filesystem::read_symlink("/proc/" + std::to_string(s.Pid()) + "/fd/1");
  const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0) << terminal;
  ASSERT_EQ(::tcflow(slave, TCOOFF), 0);
  const auto writing = [&] {
    const long call = WaitingIn(s.Pid());
    return call == SYS_write || call == SYS_writev;
  };
  for (int i = 0; i < 50 && !writing(); ++i) {
    s.Send("CQ CQ CQ DE QZ7XT QZ7XT ");  // echoed in the transmit window
    run.Play(Lines(2));                  // shown in the receive window
    s.WaitUntil([&] { return writing(); }, milliseconds(100));
  }
  if (WaitingIn(s.Pid()) < 0) GTEST_SKIP() << "no /proc/PID/syscall to see the program wait";
  ASSERT_TRUE(writing()) << "the program never waited in a write";
  const auto start = std::chrono::steady_clock::now();
  ::kill(s.Pid(), SIGTERM);
  // Its output stays stopped until it has ended: only then may the rest of it flow.
  ASSERT_TRUE(s.WaitUntil([&] { return !s.Running(); }, std::chrono::seconds(3)));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, kEndBound);
  termios modes{};
  EXPECT_EQ(::tcgetattr(slave, &modes), 0);
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
  ::tcflow(slave, TCOON);
  ::close(slave);
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(128 + SIGTERM));
}

// Users link their logs elsewhere: the link is followed, the file it names continued.
TEST(HostileFilesTest, ALogThatIsALinkToARegularFileIsFollowed) {
  ProgramOnLine run(kStentorBinary, ReadBytes(kExampleIni));
  PtySession& s = run.Session();
  const std::filesystem::path logs = run.Dir() / "logs";
  std::filesystem::create_directory(logs);
  std::ofstream(logs / "station.txt", std::ios::binary) << "EARLIER\r\n";
  std::filesystem::create_symlink(logs / "station.txt", run.Dir() / kLogName);
  ASSERT_TRUE(run.FirstScreen()) << s.Dump();
  s.Send(keys::F(9));
  ASSERT_TRUE(s.WaitForText(1, "F9-LogOff")) << s.Dump();
  run.Play("CQ DE QZ1ABC\r");
  ASSERT_TRUE(s.WaitForScreenText("CQ DE QZ1ABC")) << s.Dump();
  s.Send(keys::F(9));
  ASSERT_TRUE(s.WaitForText(1, "F9-LogOn ")) << s.Dump();
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
  EXPECT_TRUE(std::filesystem::is_symlink(run.Dir() / kLogName));
  std::ifstream in(logs / "station.txt", std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(log.rfind("EARLIER\r\n\r\n----------------------- logon on ", 0), 0u) << log;
  EXPECT_NE(log.find("CQ DE QZ1ABC"), std::string::npos) << log;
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
