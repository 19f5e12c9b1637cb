#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

namespace stentor {
namespace {

// The terminal on the slave side of a pseudo-terminal; the test plays the terminal emulator
// on the master side.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    SetSize(25, 80);
    ASSERT_EQ(tcgetattr(slave_, &original_), 0);
  }
  void TearDown() override {
    terminal_.reset();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }

  void OpenTerminal() { terminal_ = Terminal::Open(pc_, {slave_, slave_, "xterm-256color"}); }
  void SetSize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  // What the program wrote to the terminal since the last call.
  std::string Output() {
    std::string out;
    pollfd fd{master_, POLLIN, 0};
    char buffer[4096];
    while (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Returns what entering the full screen wrote.
  std::string EnterFullScreenAndAnswer(std::string_view answer) {
    terminal_->EnterFullScreen();
    const std::string out = Output();
    EXPECT_NE(out.find("\x1b[?u\x1b[c"), std::string::npos) << "the keyboard-protocol probe";
    Type(answer);
    pc_.CatchUp();
    return out;
  }
  bool ModesAsFound() {
    termios now{};
    tcgetattr(slave_, &now);
    return now.c_lflag == original_.c_lflag && now.c_iflag == original_.c_iflag &&
           now.c_oflag == original_.c_oflag;
  }

  ManualClock clock_;
  Pc pc_{clock_, "."};
  int master_ = -1;
  int slave_ = -1;
  termios original_{};
  std::unique_ptr<Terminal> terminal_;
};

TEST_F(TerminalTest, ATerminalThatGoesLeavesThePcItsOwnScreen) {
  OpenTerminal();
  EXPECT_EQ(&pc_.Screen(), static_cast<ScreenHost*>(terminal_.get()));
  terminal_.reset();
  EXPECT_NE(dynamic_cast<RecordingScreenHost*>(&pc_.Screen()), nullptr);
  pc_.Screen().WritePlain("after the terminal\r\n");  // no dangling host
}

TEST_F(TerminalTest, RefusesWhatIsNotATerminalOrAnUnknownType) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  EXPECT_THROW(Terminal::Open(pc_, {pipeFds[0], pipeFds[1], "xterm"}), TerminalError);
  close(pipeFds[0]);
  close(pipeFds[1]);
  EXPECT_THROW(Terminal::Open(pc_, {slave_, slave_, "no-such-terminal-type"}), TerminalError);
  // Types that cannot place the cursor would draw everything on one row.
  for (const char* type : {"dumb"}) {
    try {
      Terminal::Open(pc_, {slave_, slave_, type});
      ADD_FAILURE() << type << " was taken";
    } catch (const TerminalError& error) {
      EXPECT_EQ(std::string(error.what()), std::string("terminal type \"") + type +
                                               "\" cannot place the cursor; a full-screen "
                                               "program needs one that can");
    }
  }
  EXPECT_TRUE(ModesAsFound());
}

TEST_F(TerminalTest, PlainTextStaysOnTheNormalScreenAsUtf8) {
  OpenTerminal();
  EXPECT_FALSE(terminal_->FullScreen());
  terminal_->WritePlain("Stentor for dos\r\n\xCD\x8F\x01");
  const std::string out = Output();
  EXPECT_NE(out.find("Stentor for dos\r"), std::string::npos);
  EXPECT_NE(out.find("═П☺"), std::string::npos);
  EXPECT_EQ(out.find("\x1b["), std::string::npos) << "no screen control before full screen";
}

TEST_F(TerminalTest, KeysReachTheBiosBufferAndNoneIsLostWhenItIsFull) {
  OpenTerminal();
  termios raw{};
  tcgetattr(slave_, &raw);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw keyboard";
  Type("a\x1b[1;5P");
  Type(std::string(20, 'x'));
  pc_.CatchUp();
  BiosKeyboard& keyboard = pc_.Keyboard();
  EXPECT_EQ(keyboard.Pop(), (BiosKey{'a', 0x1E}));
  EXPECT_EQ(keyboard.Pop(), (BiosKey{0, 0x5E}));
  int xs = 0;
  for (int i = 0; i < 40 && xs < 20; ++i) {
    pc_.CatchUp();
    while (keyboard.Available()) {
      EXPECT_EQ(keyboard.Pop(), (BiosKey{'x', 0x2D}));
      ++xs;
    }
  }
  EXPECT_EQ(xs, 20);
}

TEST_F(TerminalTest, CtrlCIsCtrlBreakAndALoneEscWaitsForItsTimeout) {
  OpenTerminal();
  Type("\x03\x1b");
  pc_.CatchUp();
  EXPECT_TRUE(pc_.TakeBreak());
  EXPECT_FALSE(pc_.Keyboard().Available());
  EXPECT_EQ(terminal_->NextDeadline(), clock_.Monotonic() + KeyDecoder::kEscTimeout);
  clock_.Advance(KeyDecoder::kEscTimeout);
  pc_.CatchUp();
  EXPECT_EQ(pc_.Keyboard().Pop(), (BiosKey{0x1B, 0x01}));
}

TEST_F(TerminalTest, FullScreenOnAKittyTerminalFollowsCtrlAndAltAndPutsEverythingBack) {
  OpenTerminal();
  EXPECT_TRUE(pc_.MouseDriver().Installed());
  terminal_->EnterFullScreen();
  const std::string entered = Output();
  for (const char* mode : {"\x1b[?1049h", "\x1b[?1000h", "\x1b[?1006h", "\x1b[?1036h"}) {
    EXPECT_NE(entered.find(mode), std::string::npos) << mode + 1;
  }
  EXPECT_TRUE(terminal_->FullScreen());
  Type("\x1b[?0u\x1b[?62;22c");
  pc_.CatchUp();
  EXPECT_NE(Output().find("\x1b[>31u"), std::string::npos) << "flags pushed";

  pc_.Keyboard().SetShiftFlags(shift_bits::kNumLock);
  Type("\x1b[57442;5u");
  pc_.CatchUp();
  EXPECT_EQ(pc_.ShiftFlags(), shift_bits::kCtrl | shift_bits::kNumLock) << "locks are kept";
  pc_.Keyboard().SetShiftFlags(shift_bits::kCtrl);
  Type("\x1b[57443;7u\x1b[57442;3:3u");
  pc_.CatchUp();
  EXPECT_EQ(pc_.ShiftFlags(), shift_bits::kAlt);
  Type("\x1b[57443;1:3u");
  pc_.CatchUp();
  EXPECT_EQ(pc_.ShiftFlags(), 0);

  Type("\x1b[<0;78;1M\x1b[<0;78;1m");
  pc_.CatchUp();
  const MousePresses presses = pc_.LeftPresses();
  EXPECT_EQ(presses.count, 1);
  EXPECT_EQ(presses.column, 78);
  EXPECT_EQ(presses.row, 1);

  terminal_->Restore();
  const std::string left = Output();
  const auto pop = left.find("\x1b[<u");
  const auto normal = left.find("\x1b[?1049l");
  EXPECT_NE(pop, std::string::npos);
  EXPECT_NE(normal, std::string::npos);
  EXPECT_LT(pop, normal) << "flags popped inside the alternate screen";
  EXPECT_NE(left.find("\x1b[?1000l"), std::string::npos);
  EXPECT_NE(left.find("\x1b[?1036r"), std::string::npos);
  EXPECT_TRUE(ModesAsFound());
  terminal_->Restore();
  EXPECT_EQ(Output(), "") << "a second restore does nothing";
}

TEST_F(TerminalTest, WithoutTheKeyboardProtocolNothingIsPushedOrPopped) {
  OpenTerminal();
  EnterFullScreenAndAnswer("\x1b[?62;22c");
  EXPECT_EQ(Output().find("\x1b[>"), std::string::npos);
  terminal_.reset();
  const std::string left = Output();
  EXPECT_EQ(left.find("\x1b[<u"), std::string::npos);
  EXPECT_NE(left.find("\x1b[?1049l"), std::string::npos);
  EXPECT_TRUE(ModesAsFound());
}

TEST_F(TerminalTest, VideoMemoryIsDrawnAndOnlyChangesAreSentAgain) {
  OpenTerminal();
  pc_.Video().SetCell(1, 1, 0xC9, 0x1F);
  pc_.Video().SetCell(25, 80, 0xFE, 0x74);
  const std::string first = EnterFullScreenAndAnswer("\x1b[?62c");
  EXPECT_NE(first.find("╔"), std::string::npos);
  EXPECT_NE(first.find("■"), std::string::npos);
  clock_.Advance(Terminal::kFrameInterval);  // a change after a quiet frame: drawn at the rest
  pc_.Video().SetChar(10, 10, 0x8F);
  pc_.ReleaseTimeSlice();
  const std::string second = Output();
  EXPECT_NE(second.find("П"), std::string::npos);
  EXPECT_EQ(second.find("╔"), std::string::npos) << "unchanged cells are not sent again";
  pc_.ReleaseTimeSlice();
  EXPECT_EQ(Output(), "") << "nothing changed, nothing sent";
}

TEST_F(TerminalTest, ChangesWithinAFrameOfADrawingAreDrawnTogetherAtTheFramesEnd) {
  OpenTerminal();
  EnterFullScreenAndAnswer("\x1b[?62c");
  clock_.Advance(Terminal::kFrameInterval);
  pc_.Video().SetChar(5, 5, 'A');
  pc_.ReleaseTimeSlice();
  EXPECT_NE(Output().find('A'), std::string::npos) << "after a quiet frame: drawn at the rest";
  const Micros drawnAt = clock_.Monotonic();
  pc_.Video().SetChar(5, 6, 'B');
  EXPECT_EQ(terminal_->NextDeadline(), drawnAt + Terminal::kFrameInterval);
  pc_.ReleaseTimeSlice();
  EXPECT_EQ(Output(), "") << "within the frame: not drawn yet";
  EXPECT_EQ(clock_.Monotonic(), drawnAt + Terminal::kFrameInterval) << "the rest ends with it";
  pc_.Video().SetChar(5, 7, 'C');
  pc_.ReleaseTimeSlice();
  const std::string both = Output();
  EXPECT_NE(both.find("BC"), std::string::npos) << "both changes in one drawing: " << both;
  EXPECT_EQ(terminal_->NextDeadline(), kNoDeadline) << "nothing left to draw";
}

// The drawing on entering the full screen shows what video memory held then; the program's
// screen, built after it, must not wait for the end of that frame (nor for the probe's
// answers, which a terminal may never send). Later changes are coalesced as before.
TEST_F(TerminalTest, TheScreenBuiltOnEnteringIsDrawnAtTheFirstRestNotAtTheFramesEnd) {
  OpenTerminal();
  terminal_->EnterFullScreen();
  Output();
  const Micros enteredAt = clock_.Monotonic();
  pc_.Video().SetChar(1, 1, 'A');
  pc_.ReleaseTimeSlice();
  EXPECT_NE(Output().find('A'), std::string::npos) << "drawn at the first rest";
  EXPECT_EQ(clock_.Monotonic(), enteredAt) << "without waiting for the frame";
  pc_.Video().SetChar(1, 2, 'B');
  pc_.ReleaseTimeSlice();
  EXPECT_EQ(Output(), "") << "a change within the frame after that: held";
  EXPECT_EQ(clock_.Monotonic(), enteredAt + Terminal::kFrameInterval);
  pc_.ReleaseTimeSlice();
  EXPECT_NE(Output().find('B'), std::string::npos) << "drawn at the frame's end";
}

TEST_F(TerminalTest, AnEchoOfWhatWasTypedIsNotHeldBackToTheFramesEnd) {
  OpenTerminal();
  EnterFullScreenAndAnswer("\x1b[?62c");
  terminal_->BeforeRest();  // the probe's answer was input too
  Output();
  Type("x");
  pollfd typed{slave_, POLLIN, 0};
  ASSERT_EQ(poll(&typed, 1, 1000), 1);
  pc_.CatchUp();
  pc_.Video().SetChar(21, 2, pc_.Keyboard().Pop().character);
  pc_.ReleaseTimeSlice();
  EXPECT_NE(Output().find('x'), std::string::npos) << "drawn within the frame";
}

TEST_F(TerminalTest, AProgramBusyForAFrameIsDrawnFromItsServices) {
  OpenTerminal();
  EnterFullScreenAndAnswer("\x1b[?62c");
  pc_.Video().SetChar(5, 5, 'A');
  clock_.Advance(Terminal::kFrameInterval - 1);
  pc_.KeyReady();
  EXPECT_EQ(Output(), "");
  clock_.Advance(1);
  pc_.KeyReady();
  EXPECT_NE(Output().find('A'), std::string::npos);
}

TEST_F(TerminalTest, ABusyProgramLooksForKeysAgainOnlyAfterAMoment) {
  OpenTerminal();
  pc_.CatchUp();  // nothing typed yet
  Type("a");
  pollfd typed{slave_, POLLIN, 0};
  ASSERT_EQ(poll(&typed, 1, 1000), 1);
  EXPECT_FALSE(pc_.KeyReady()) << "looked a moment ago and found nothing";
  clock_.Advance(kBusyLookInterval);
  EXPECT_TRUE(pc_.KeyReady());
  EXPECT_EQ(pc_.Keyboard().Pop(), (BiosKey{'a', 0x1E}));
  Type("b");
  ASSERT_EQ(poll(&typed, 1, 1000), 1);
  pc_.ReleaseTimeSlice();
  EXPECT_TRUE(pc_.KeyReady()) << "a rest always looks";
}

TEST_F(TerminalTest, ASmallTerminalShowsANoticeUntilItIsLargeEnough) {
  OpenTerminal();
  pc_.Video().SetCell(3, 3, 'Q', 0x07);
  EnterFullScreenAndAnswer("\x1b[?62c");
  pc_.ReleaseTimeSlice();
  Output();
  SetSize(20, 60);
  raise(SIGWINCH);
  pc_.CatchUp();
  pc_.ReleaseTimeSlice();
  EXPECT_NE(Output().find("needs a terminal of at least 80 x 24"), std::string::npos);
  SetSize(30, 100);
  raise(SIGWINCH);
  pc_.ReleaseTimeSlice();
  EXPECT_NE(Output().find("Q"), std::string::npos) << "the whole screen is drawn again";
}

TEST_F(TerminalTest, ANoticeShowsOverTheScreenForItsTimeThenTheScreenIsWhole) {
  OpenTerminal();
  pc_.Video().SetCell(6, 30, 'Q', 0x07);
  terminal_->ShowNotice({"stentor.INI has news"});
  terminal_->EnterFullScreen();
  const std::string shown = Output();
  EXPECT_NE(shown.find("stentor.INI has news"), std::string::npos);
  EXPECT_NE(shown.find("┌"), std::string::npos) << "in a box";
  EXPECT_EQ(shown.find('Q'), std::string::npos) << "the box covers the cell";
  Type("\x1b[?62c");
  pc_.CatchUp();  // the notice's time runs from here
  EXPECT_EQ(terminal_->NextDeadline(), clock_.Monotonic() + Terminal::kNoticeTime);
  clock_.Advance(Terminal::kNoticeTime - 1);
  pc_.CatchUp();
  EXPECT_EQ(Output().find('Q'), std::string::npos) << "still shown";
  clock_.Advance(1);
  pc_.CatchUp();
  EXPECT_NE(Output().find('Q'), std::string::npos) << "the cells under the box are drawn again";
  EXPECT_EQ(terminal_->NextDeadline(), kNoDeadline);
}

TEST_F(TerminalTest, SigtermEndsTheProgramAtItsNextRestOnce) {
  OpenTerminal();
  raise(SIGTERM);
  try {
    pc_.ReleaseTimeSlice();
    FAIL() << "no program end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 128 + SIGTERM);
  }
  raise(SIGHUP);
  EXPECT_NO_THROW(pc_.ReleaseTimeSlice()) << "the exit chain's rests are not interrupted";
}

// The watchdog's own signal, sent from outside, ends the program as the others do.
TEST_F(TerminalTest, AnAlarmFromOutsideEndsTheProgramLikeAnEndSignal) {
  OpenTerminal();
  raise(SIGALRM);
  try {
    pc_.ReleaseTimeSlice();
    FAIL() << "no program end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 128 + SIGALRM);
  }
}

TEST_F(TerminalTest, ATerminalThatGoesAwayEndsTheProgramAsAHangup) {
  OpenTerminal();
  close(master_);
  master_ = -1;
  pc_.CatchUp();
  pollfd wait{terminal_->WaitFd(), POLLIN, 0};
  EXPECT_EQ(poll(&wait, 1, 0), 0) << "a closed keyboard does not wake every rest at once";
  try {
    pc_.ReleaseTimeSlice();
    FAIL() << "no program end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 128 + SIGHUP);
  }
}

TEST_F(TerminalTest, ACrashPutsTheTerminalBackBeforeTheProcessDies) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ManualClock clock;
    Pc pc(clock, ".");
    auto terminal = Terminal::Open(pc, {slave_, slave_, "xterm-256color"});
    terminal->EnterFullScreen();
    std::abort();
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);  // its few bytes fit in the pty's buffer
  const std::string out = Output();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  const auto entered = out.find("\x1b[?1049h");
  const auto left = out.rfind("\x1b[?1049l");
  ASSERT_NE(entered, std::string::npos);
  ASSERT_NE(left, std::string::npos);
  EXPECT_LT(entered, left);
  EXPECT_NE(out.find("\x1b[?1000l", entered), std::string::npos);
  EXPECT_TRUE(ModesAsFound());
}

// Waits for the child to end, reading what it writes meanwhile; false when it is still
// running at the bound.
bool WaitForChild(pid_t child, int master, std::string* out, int* status,
                  std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < until) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 10) > 0 && (fd.revents & POLLIN) != 0) {
      char buffer[4096];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) out->append(buffer, static_cast<std::size_t>(n));
    }
    if (waitpid(child, status, WNOHANG) == child) return true;
  }
  return false;
}

// Deep enough to overflow any stack; the bound only keeps the compiler from seeing an
// endless recursion.
volatile int overflowBound = 1 << 30;
int Recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth >= overflowBound) return frame[0];
  return Recurse(depth + 1) + frame[0];
}

TEST_F(TerminalTest, AStackOverflowStillPutsTheTerminalBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer handles stack overflows itself";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer handles stack overflows itself";
#endif
#endif
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ManualClock clock;
    Pc pc(clock, ".");
    auto terminal = Terminal::Open(pc, {slave_, slave_, "xterm-256color"});
    terminal->EnterFullScreen();
    _exit(Recurse(0));
  }
  std::string out;
  int status = 0;
  ASSERT_TRUE(WaitForChild(child, master_, &out, &status, std::chrono::seconds(10)));
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  const auto entered = out.find("\x1b[?1049h");
  ASSERT_NE(entered, std::string::npos);
  EXPECT_NE(out.find("\x1b[?1049l", entered), std::string::npos);
  EXPECT_TRUE(ModesAsFound());
}

// A process held in a call that does not come back (a read retried on EINTR) still ends
// within the bound after SIGTERM, with 128 + the signal and the terminal put back.
TEST_F(TerminalTest, AnEndSignalEndsAProcessStuckInACall) {
  int stuck[2];
  ASSERT_EQ(pipe(stuck), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ManualClock clock;
    Pc pc(clock, ".");
    TerminalOptions options{slave_, slave_, "xterm-256color"};
    options.endWithinSeconds = 1;
    auto terminal = Terminal::Open(pc, options);
    terminal->EnterFullScreen();
    for (;;) {
      char byte = 0;
      if (read(stuck[0], &byte, 1) >= 0 || errno != EINTR) break;
    }
    _exit(0);
  }
  std::string out;
  int status = 0;
  EXPECT_FALSE(WaitForChild(child, master_, &out, &status, std::chrono::milliseconds(0)));
  const auto shown = [&] { return out.find("\x1b[?1049h") != std::string::npos; };
  for (int i = 0; i < 500 && !shown(); ++i) {
    ASSERT_FALSE(WaitForChild(child, master_, &out, &status, std::chrono::milliseconds(10)));
  }
  ASSERT_TRUE(shown());
  const auto start = std::chrono::steady_clock::now();
  kill(child, SIGTERM);
  ASSERT_TRUE(WaitForChild(child, master_, &out, &status, std::chrono::seconds(3)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  close(stuck[0]);
  close(stuck[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_NE(out.find("\x1b[?1049l", out.find("\x1b[?1049h")), std::string::npos);
  EXPECT_TRUE(ModesAsFound());
}

}  // namespace
}  // namespace stentor
