// The serial port on the real binary: devices that are no port (the program's own terminal),
// ports that another program holds (a UUCP lock file, a flock), a reopen at every speed
// change that must not close the device (which would pulse RTS), and a burst far larger than
// the receive ring.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "baudot_codes.h"
#include "example_config.h"
#include "platform/lines/port_lock.h"
#include "program_on_line.h"
#include "stentor_binary.h"
#include "temp_dir.h"

namespace stentor::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOwnTerminalProblem =
    ": the terminal this program runs on, not a serial port";

class OwnTerminalTest : public ::testing::TestWithParam<const char*> {};

// The port reader would eat the keys: the program refuses the port, says why on row 2 and
// in the exit line, and Alt-X still ends it.
TEST_P(OwnTerminalTest, IsRefusedAsThePort) {
  TempDir dir;
  dir.WriteIni(WithValues(ReadBytes(kExampleIni), {{"com1", GetParam()}}));
  PtySession s(StentorOptions(dir.Path()));
  ASSERT_TRUE(s.WaitForText(1, "Alt-X eXit")) << s.Dump();
  ASSERT_TRUE(s.WaitForText(2, "own tty")) << s.Dump();
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0)) << s.Dump();
  EXPECT_TRUE(s.WaitForScreenText(std::string(GetParam()) + std::string(kOwnTerminalProblem)))
      << s.Dump();
}

INSTANTIATE_TEST_SUITE_P(
    Names, OwnTerminalTest, ::testing::Values("/dev/tty", "/dev/stdin", "/proc/self/fd/1"),
    [](const ::testing::TestParamInfo<const char*>& name) {
      return std::string(name.index == 0 ? "DevTty" : name.index == 1 ? "Stdin" : "Stdout");
    });

// The lock file of the line's device in the system's lock directory; skips when that may not
// be written.
class LockedPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path dir = fs::exists("/run/lock") ? "/run/lock" : "/var/lock";
    if (::access(dir.c_str(), W_OK) != 0) GTEST_SKIP() << "cannot write lock files in " << dir;
    lockFile_ = dir / PortLock::LockName(fs::canonical(line_.SlavePath()).string());
  }
  void TearDown() override {
    std::error_code error;
    if (!lockFile_.empty()) fs::remove(lockFile_, error);
  }
  void WriteLock(pid_t pid) const {
    std::ofstream(lockFile_) << std::string(10 - std::to_string(pid).size(), ' ') << pid << "\n";
  }
  std::string ReadLock() const {
    std::ifstream in(lockFile_);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // A process that has ended and been reaped: its PID names no one.
  static pid_t DeadPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }
  std::unique_ptr<PtySession> Start(TempDir& dir) {
    dir.WriteIni(WithValues(ReadBytes(kExampleIni), {{"com1", line_.SlavePath()}}));
    auto session = std::make_unique<PtySession>(StentorOptions(dir.Path()));
    session->Attach(line_);
    return session;
  }

  LinePty line_;
  fs::path lockFile_;
};

TEST_F(LockedPortTest, ALockFileOfALivingProcessMakesThePortBusy) {
  WriteLock(::getpid());
  const std::string lock = ReadLock();
  TempDir dir;
  auto s = Start(dir);
  ASSERT_TRUE(s->WaitForText(1, "Alt-X eXit")) << s->Dump();
  ASSERT_TRUE(s->WaitForText(2, "busy")) << s->Dump();
  s->Send(keys::Alt('x'));
  EXPECT_EQ(s->WaitForExit(), ExitStatus::Exited(0));
  EXPECT_TRUE(s->WaitForScreenText(line_.SlavePath() + ": busy (in use by another program)"))
      << s->Dump();
  EXPECT_EQ(ReadLock(), lock);  // not ours to remove
}

TEST_F(LockedPortTest, AFlockOfAnotherProcessMakesThePortBusy) {
  const int other = ::open(line_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  TempDir dir;
  auto s = Start(dir);
  ASSERT_TRUE(s->WaitForText(1, "Alt-X eXit")) << s->Dump();
  EXPECT_TRUE(s->WaitForText(2, "busy")) << s->Dump();
  s->Send(keys::Alt('x'));
  EXPECT_EQ(s->WaitForExit(), ExitStatus::Exited(0));
  ::close(other);
}

// A stale lock (its process gone) is replaced by the program's own, which goes at the end.
TEST_F(LockedPortTest, AStaleLockIsTakenOverAndRemovedAtTheEnd) {
  WriteLock(DeadPid());
  TempDir dir;
  auto s = Start(dir);
  ASSERT_TRUE(s->WaitForText(1, "Alt-X eXit")) << s->Dump();
  line_.Write(std::string(1, '\x1f') + "\x01");  // LTRS E
  ASSERT_TRUE(s->WaitUntil([&] { return s->Text(4, 2, 1) == "E"; })) << s->Dump();
  const std::string pid = std::to_string(s->Pid());
  EXPECT_EQ(ReadLock(), std::string(10 - pid.size(), ' ') + pid + "\n");
  s->Send(keys::Alt('x'));
  EXPECT_EQ(s->WaitForExit(), ExitStatus::Exited(0));
  EXPECT_FALSE(fs::exists(lockFile_));
}

// Every speed key and the Baudot/ASCII switch reopen the port; the device itself is opened
// once and closed once, as an strace of the run shows.
TEST(PortReopenTest, SpeedKeysLeaveTheDeviceOpen) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no strace that may trace here";
  }
  TempDir traceDir("stentor-trace");
  const fs::path trace = traceDir / "trace";
  PtyOptions options;
  options.args = {"-f", "-e", "trace=openat,close", "-o", trace.string(), kStentorBinary.string()};
  // The leak checker cannot run under a tracer: in a sanitizer build it would fail the exit.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
  ProgramOnLine run("/usr/bin/strace", ReadBytes(kExampleIni), {}, options);
  PtySession& s = run.Session();
  ASSERT_TRUE(run.FirstScreen()) << s.Dump();
  s.Send(keys::F(6, keys::kCtrl));
  ASSERT_TRUE(s.WaitForText(2, "COM1:1200")) << s.Dump();
  s.Send(keys::F(4));
  ASSERT_TRUE(s.WaitForText(1, "F4-BAUDO")) << s.Dump();
  s.Send(keys::F(1, keys::kCtrl));
  ASSERT_TRUE(s.WaitForText(2, "COM1: 45")) << s.Dump();
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
  std::ifstream in(trace);
  const std::string slave = run.Line().SlavePath();
  int opens = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find("openat(") != std::string::npos &&
        line.find("\"" + slave + "\"") != std::string::npos) {
      ++opens;
    }
  }
  EXPECT_EQ(opens, 1);
}

// 3000 bytes at once into the line at 1200 baud (more than the receive ring holds): every
// one of them reaches the receive window, at the line's pace.
TEST(BurstTest, ThreeThousandBytesAtOnceAllArrive) {
  ProgramOnLine run(kStentorBinary, ReadBytes(kExampleIni));
  PtySession& s = run.Session();
  ASSERT_TRUE(run.FirstScreen()) << s.Dump();
  s.Send(keys::F(6, keys::kCtrl) + keys::F(9));
  ASSERT_TRUE(s.WaitForText(2, "COM1:1200")) << s.Dump();
  ASSERT_TRUE(s.WaitForText(1, "F9-LogOff")) << s.Dump();
  // 50 lines of 58 letters and a CR LF: 3000 bytes in Baudot, all in letters shift.
  std::string text;
  std::string bytes;
  for (int line = 0; line < 50; ++line) {
    std::string letters;
    for (int i = 0; i < 58; ++i) letters += static_cast<char>('A' + (line + i) % 26);
    text += letters + "\r\n";
  }
  bytes = baudot::Sender(baudot::kLtrs).AsFarStation(baudot::DecodeUtf8(text));
  ASSERT_EQ(bytes.size(), 3000u);
  run.PlayBytes(bytes);
  run.Play("END\r");
  ASSERT_TRUE(s.WaitForScreenText("END", std::chrono::seconds(60))) << s.Dump();
  s.Send(keys::F(9));
  ASSERT_TRUE(s.WaitForText(1, "F9-LogOn ")) << s.Dump();
  const auto log = run.Dir().Read("RTTYLOG.txt");
  ASSERT_TRUE(log.has_value());
  std::string letters;
  for (const char c : *log) {
    if (c >= 'A' && c <= 'Z') letters += c;
  }
  std::string expected;
  for (const char c : text) {
    if (c >= 'A' && c <= 'Z') expected += c;
  }
  EXPECT_EQ(letters.substr(0, expected.size()), expected);
}

}  // namespace
}  // namespace stentor::e2e
