#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>

#include "line_test_pty.h"
#include "platform/lines/device_identity.h"
#include "platform/lines/receive_pacer.h"
#include "platform/lines/serial_device_line.h"

namespace stentor {
namespace {

const LineSettings kBaudot45{2560, 5, LineParity::None, true};
const LineSettings kAscii45{2560, 8, LineParity::None, false};

constexpr SerialDeviceLine::Naming kNamed = SerialDeviceLine::Naming::Named;

// A directory of its own, removed with what is in it.
class LockDir {
 public:
  LockDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "stentor-locks-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~LockDir() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  LockDir(const LockDir&) = delete;
  LockDir& operator=(const LockDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class SerialDeviceLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pty_.Ok()) GTEST_SKIP() << "no pseudo-terminals here";
  }

  // Input crosses the pty asynchronously: wait for it, then let the line take it.
  std::string Receive(SerialDeviceLine& line, Micros now = 0) {
    std::string got;
    if (!PtyPair::WaitReadable(line.WaitFd())) return got;
    line.CatchUp(now);
    while (const auto byte = line.Receive()) got.push_back(static_cast<char>(*byte));
    return got;
  }

  PtyPair pty_;
  // The lines' lock files in a directory of the test's own: the system's may be shared with
  // test runs in other containers, whose pseudo-terminals of the same names are other devices
  // and whose PIDs name other processes (a lock of theirs made a pty here busy).
  LockDir lockDir_;
};

TEST_F(SerialDeviceLineTest, BytesGoBothWays) {
  SerialDeviceLine line(pty_.SlavePath(), kNamed, lockDir_.Path());
  ASSERT_TRUE(line.Usable());
  ASSERT_TRUE(line.Open(kAscii45, {true, false}));
  for (const char c : std::string("RYRY\x01\xFF")) line.Send(static_cast<std::uint8_t>(c));
  EXPECT_EQ(pty_.ReadMaster(), "RYRY\x01\xFF");
  pty_.WriteMaster("CQ DE");
  EXPECT_EQ(Receive(line), "CQ DE");
  EXPECT_FALSE(line.InputPending());
  EXPECT_EQ(line.StatusNote(), "");
  EXPECT_EQ(line.Problem(), "");
}

TEST_F(SerialDeviceLineTest, TtyHoldsTheExactRateAndStopBits) {
  SerialDeviceLine line(pty_.SlavePath(), kNamed, lockDir_.Path());
  ASSERT_TRUE(line.Open(kBaudot45, {}));
  termios2 t = pty_.Settings();
  EXPECT_EQ(t.c_cflag & CBAUD, static_cast<tcflag_t>(BOTHER));
  EXPECT_EQ(t.c_ospeed, 45u);
  EXPECT_EQ(t.c_ispeed, 45u);
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_cflag & CLOCAL);
  EXPECT_TRUE(t.c_cflag & HUPCL);
  EXPECT_TRUE(t.c_cflag & CREAD);
  EXPECT_FALSE(t.c_cflag & CRTSCTS);
  EXPECT_FALSE(t.c_cflag & PARENB);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);

  line.Configure({96, 8, LineParity::None, false});  // 1200 baud 8N1
  t = pty_.Settings();
  EXPECT_EQ(t.c_ospeed, 1200u);
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
}

TEST_F(SerialDeviceLineTest, PseudoTerminalForcesEightDataBitsAndTheNoteSaysSo) {
  SerialDeviceLine line(pty_.SlavePath(), kNamed, lockDir_.Path());
  ASSERT_TRUE(line.Open(kBaudot45, {}));
  EXPECT_EQ(pty_.Settings().c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line.StatusNote(), "8N2!");
  EXPECT_EQ(line.Problem(), pty_.SlavePath() + ": holds 8N2 at 45 baud, not 5N1.5 at 45 baud");
  line.Configure(kAscii45);
  EXPECT_EQ(line.StatusNote(), "");
  EXPECT_EQ(line.Problem(), "");
}

// The line's end puts the settings back as they were found, except for the speed: 0, so that
// the kernel does not raise the modem lines at the device's next open.
TEST_F(SerialDeviceLineTest, SettingsAreRestoredAtZeroSpeedAtTheEnd) {
  const termios2 before = pty_.Settings();
  {
    SerialDeviceLine line(pty_.SlavePath(), kNamed, lockDir_.Path());
    ASSERT_TRUE(line.Open(kBaudot45, {}));
    ASSERT_NE(pty_.Settings().c_ospeed, before.c_ospeed);
    line.Close();
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(line.WaitFd(), -1);
  }
  const termios2 after = pty_.Settings();
  constexpr tcflag_t kSpeedBits = CBAUD | (CBAUD << IBSHIFT);
  EXPECT_EQ(after.c_cflag & ~kSpeedBits, before.c_cflag & ~kSpeedBits);
  EXPECT_EQ(after.c_cflag & kSpeedBits, static_cast<tcflag_t>(B0));
  EXPECT_EQ(after.c_ospeed, 0u);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

TEST_F(SerialDeviceLineTest, OpenIsExclusive) {
  SerialDeviceLine line(pty_.SlavePath(), kNamed, lockDir_.Path());
  ASSERT_TRUE(line.Open(kBaudot45, {}));
  int exclusive = 0;
  ASSERT_EQ(ioctl(line.WaitFd(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  // Root may open an exclusive tty anyway: the second open is tried as an ordinary user.
  chmod(pty_.SlavePath().c_str(), 0666);
  const std::string path = pty_.SlavePath();
  const int result = RunAsOrdinaryUser([&path] {
    SerialDeviceLine second(path);
    if (second.Open(kBaudot45, {})) return 1;
    if (second.StatusNote() != "busy") return 2;
    if (second.Problem() != path + ": busy (in use by another program)") return 3;
    return 0;
  });
  if (result == -1) GTEST_SKIP() << "cannot run as an ordinary user here";
  EXPECT_EQ(result, 0);
}

TEST_F(SerialDeviceLineTest, DeviceTheUserMayNotUseIsNotUsable) {
  chmod(pty_.SlavePath().c_str(), 0600);
  const std::string path = pty_.SlavePath();
  if (geteuid() != 0) chmod(path.c_str(), 0000);
  const int result = RunAsOrdinaryUser([&path] {
    SerialDeviceLine line(path);
    if (line.Usable()) return 1;
    if (line.StatusNote() != "denied") return 2;
    if (line.Problem() != path + ": permission denied (is the user in the dialout group?)")
      return 3;
    return 0;
  });
  if (result == -1) GTEST_SKIP() << "cannot run as an ordinary user here";
  EXPECT_EQ(result, 0);
}

TEST_F(SerialDeviceLineTest, DeviceThatGoesAwayIsLost) {
  SerialDeviceLine line(pty_.SlavePath(), kNamed, lockDir_.Path());
  ASSERT_TRUE(line.Open(kAscii45, {}));
  pty_.WriteMaster("K");
  ASSERT_EQ(Receive(line), "K");
  // Held open, the slave keeps the pty's number from the next pty made meanwhile (tests run
  // side by side): its name, gone with the master, does not come back as another device.
  const int keep = ::open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(keep, 0);
  pty_.CloseMaster();
  line.CatchUp(0);
  EXPECT_FALSE(line.IsOpen());
  EXPECT_EQ(line.WaitFd(), -1);
  EXPECT_EQ(line.StatusNote(), "lost");
  EXPECT_EQ(line.Problem(), pty_.SlavePath() + ": device lost (unplugged?)");
  // Everything after the loss is harmless.
  line.Send(0x41);
  line.SetWires({true, true});
  line.Configure(kBaudot45);
  EXPECT_EQ(line.OutputBacklog(), 0u);
  EXPECT_EQ(line.Inputs(), ModemInputs{});
  line.Close();
  // The next open tries the device again; this one is gone for good.
  EXPECT_FALSE(line.Open(kAscii45, {}));
  EXPECT_EQ(line.StatusNote(), "absent");
  ::close(keep);
}

TEST_F(SerialDeviceLineTest, ModemCallsThatAPseudoTerminalRefusesAreTolerated) {
  SerialDeviceLine line(pty_.SlavePath(), kNamed, lockDir_.Path());
  ASSERT_TRUE(line.Open(kAscii45, {true, true}));
  line.SetWires({true, false});
  EXPECT_EQ(line.Inputs(), ModemInputs{});
  EXPECT_TRUE(line.IsOpen());
  EXPECT_EQ(line.StatusNote(), "");
}

TEST(SerialDeviceLineMissing, MissingOrWrongPathsAreNotUsable) {
  SerialDeviceLine missing("/dev/ttyUSB-not-there");
  EXPECT_FALSE(missing.Usable());
  EXPECT_EQ(missing.StatusNote(), "absent");
  EXPECT_EQ(missing.Problem(), "/dev/ttyUSB-not-there: no such device");
  EXPECT_FALSE(missing.Open(kBaudot45, {}));
  EXPECT_EQ(missing.Problem(), "/dev/ttyUSB-not-there: no such device");

  const auto file = std::filesystem::temp_directory_path() / "stentor_not_a_tty";
  std::ofstream(file) << "x";
  SerialDeviceLine regular(file.string());
  EXPECT_FALSE(regular.Usable());
  EXPECT_EQ(regular.Problem(), file.string() + ": not a serial device");
  std::filesystem::remove(file);

  SerialDeviceLine null("/dev/null");  // a character device, but no tty
  EXPECT_TRUE(null.Usable());
  EXPECT_FALSE(null.Open(kBaudot45, {}));
  EXPECT_EQ(null.Problem(), "/dev/null: not a serial device");
}

TEST_F(SerialDeviceLineTest, ABusyProgramReadsAgainOnlyAfterAMoment) {
  SerialDeviceLine line(pty_.SlavePath(), kNamed, lockDir_.Path());
  ASSERT_TRUE(line.Open(kAscii45, {}));
  line.CatchUp(0);  // nothing there
  pty_.WriteMaster("A");
  ASSERT_TRUE(PtyPair::WaitReadable(line.WaitFd()));
  line.CatchUpBusy(kBusyLookInterval - 1);
  EXPECT_FALSE(line.InputPending()) << "looked a moment ago and found nothing";
  line.CatchUpBusy(kBusyLookInterval);
  EXPECT_EQ(line.Receive(), 'A');
}

TEST_F(SerialDeviceLineTest, BytesThatKeepComingAreReadOnceAFrame) {
  SerialDeviceLine line(pty_.SlavePath(), kNamed, lockDir_.Path());
  ASSERT_TRUE(line.Open(kAscii45, {}));
  const int fd = line.WaitFd();
  const Micros first = 1000;
  pty_.WriteMaster("A");
  ASSERT_EQ(Receive(line, first), "A");
  EXPECT_EQ(line.WaitFd(), fd) << "one read with bytes is no stream";
  const Micros second = first + kFrameInterval - 1;
  pty_.WriteMaster("B");
  ASSERT_EQ(Receive(line, second), "B");
  EXPECT_EQ(line.WaitFd(), -1) << "busy: not waited on";
  EXPECT_EQ(line.NextLook(), second + kFrameInterval);
  line.CatchUp(second + kFrameInterval - 1);
  EXPECT_EQ(line.WaitFd(), -1) << "nothing for less than a frame: still busy";
  line.CatchUp(second + kFrameInterval);
  EXPECT_EQ(line.WaitFd(), fd) << "quiet for a frame: waited on again";
  EXPECT_EQ(line.NextLook(), kNoDeadline);
}

}  // namespace
}  // namespace stentor

namespace stentor {
namespace {

const LineSettings kAscii1200{96, 8, LineParity::None, false};

// Closed by the program, the line keeps its descriptor, with the wires dropped; the reopen
// takes it up with the new settings and without what came in while it was closed. Only the
// line's end closes the device, and then no other opener is shut out by TIOCEXCL.
TEST_F(SerialDeviceLineTest, TheDeviceStaysOpenAcrossTheProgramsCloseAndReopen) {
  const int watcher = ::open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(watcher, 0);
  {
    SerialDeviceLine line(pty_.SlavePath(), kNamed, lockDir_.Path());
    ASSERT_TRUE(line.Open(kBaudot45, {true, false}));
    const int fd = line.WaitFd();
    line.Close();
    EXPECT_FALSE(line.IsOpen());
    EXPECT_TRUE(line.Holding());
    pty_.WriteMaster("LOST");
    PtyPair::WaitReadable(fd);  // the bytes are in the tty's buffer
    ASSERT_TRUE(line.Open(kAscii1200, {true, false}));
    EXPECT_EQ(line.WaitFd(), fd);
    EXPECT_EQ(pty_.Settings().c_ospeed, 1200u);
    EXPECT_EQ(line.StatusNote(), "");
    pty_.WriteMaster("KEPT");
    EXPECT_EQ(Receive(line), "KEPT");
    int exclusive = 0;
    ASSERT_EQ(ioctl(watcher, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
  }
  int exclusive = 1;
  ASSERT_EQ(ioctl(watcher, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  ::close(watcher);
}

// A burst far larger than the ring of the program goes on to the UART at the pace of the
// wire: up to ReceivePacer::kBurst bytes at once, then one per character time, on the clock
// the line is given; what the line does not take yet waits in the kernel's buffer, and none
// of it is lost, also when the burst is larger than the line's and the kernel's buffers.
class SerialDeviceBurstTest : public SerialDeviceLineTest,
                              public ::testing::WithParamInterface<std::size_t> {};

TEST_P(SerialDeviceBurstTest, GoesOnAtTheCharacterTime) {
  SerialDeviceLine line(pty_.SlavePath(), kNamed, lockDir_.Path());
  ASSERT_TRUE(line.Open(kAscii1200, {})) << pty_.SlavePath() << ": " << line.Problem();
  // One byte per character time, less the allowance for a far end that runs a little fast.
  const Micros characterTime = ReceivePacer::PacedTime(CharacterTime(kAscii1200));
  const std::size_t sentSize = GetParam();
  std::string sent;
  for (std::size_t i = 0; i < sentSize; ++i) sent += static_cast<char>('A' + i % 26);
  std::size_t written = 0;
  const auto feed = [&] {  // as much as the pty takes now
    while (written < sent.size()) {
      const ssize_t n = ::write(pty_.Master(), sent.data() + written, sent.size() - written);
      if (n <= 0) return;
      written += static_cast<std::size_t>(n);
    }
  };
  feed();
  std::string got;
  const auto take = [&](Micros now) {
    line.CatchUp(now);
    while (const auto byte = line.Receive()) got.push_back(static_cast<char>(*byte));
  };
  // The pty hands the bytes over in its own time: take at the start until the burst is in.
  for (int tries = 0; tries < 100 && got.size() < ReceivePacer::kBurst; ++tries) {
    PtyPair::WaitReadable(line.WaitFd());
    take(0);
  }
  ASSERT_EQ(got.size(), ReceivePacer::kBurst);
  EXPECT_FALSE(line.InputPending());
  EXPECT_EQ(line.NextInputAt(), characterTime);
  take(characterTime - 1);
  EXPECT_EQ(got.size(), ReceivePacer::kBurst);
  Micros now = 0;
  for (std::size_t step = 1; got.size() < sentSize && step <= 2 * sentSize; ++step) {
    now = static_cast<Micros>(step) * characterTime;
    feed();
    take(now);
    ASSERT_LE(got.size(), ReceivePacer::kBurst + step) << "at character " << step;
    if (got.size() < sentSize && line.NextInputAt() == kNoDeadline) {
      PtyPair::WaitReadable(line.WaitFd());
    }
  }
  EXPECT_EQ(got.size(), sentSize);
  EXPECT_TRUE(got == sent) << "the bytes came in another order or with gaps";
  EXPECT_GE(now, static_cast<Micros>(sentSize - ReceivePacer::kBurst) * characterTime);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SerialDeviceBurstTest, ::testing::Values(3000, 20000),
                         [](const ::testing::TestParamInfo<std::size_t>& size) {
                           return "Bytes" + std::to_string(size.param);
                         });

// A quiet line lets a burst through again, as far as the quiet time would have brought it.
TEST(ReceivePacerTest, TheAllowanceGrowsBackWithQuietTime) {
  ReceivePacer pacer;
  const Micros kCharacter = ReceivePacer::PacedTime(1000);
  pacer.Start(0, 1000);
  for (std::size_t i = 0; i < ReceivePacer::kBurst; ++i) {
    ASSERT_TRUE(pacer.Allowed());
    pacer.Took();
  }
  EXPECT_FALSE(pacer.Allowed());
  EXPECT_EQ(pacer.NextAllowed(), kCharacter);
  pacer.Advance(10 * kCharacter);
  int allowed = 0;
  for (; pacer.Allowed(); ++allowed) pacer.Took();
  EXPECT_EQ(allowed, 10);
  pacer.Advance(1'000'000 * kCharacter);
  allowed = 0;
  for (; pacer.Allowed(); ++allowed) pacer.Took();
  EXPECT_EQ(allowed, static_cast<int>(ReceivePacer::kBurst));
}

// Another program's flock on the device makes the port busy, for root too.
TEST_F(SerialDeviceLineTest, AFlockOfAnotherProgramMakesThePortBusy) {
  const int other = ::open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  SerialDeviceLine line(pty_.SlavePath(), kNamed, lockDir_.Path());
  EXPECT_FALSE(line.Open(kBaudot45, {}));
  EXPECT_EQ(line.StatusNote(), "busy");
  EXPECT_FALSE(line.Holding());
  ::flock(other, LOCK_UN);
  EXPECT_TRUE(line.Open(kBaudot45, {}));
  ::close(other);
}

// The terminal the program runs on is never a port, by whatever name.
TEST(SerialDeviceLineRefusals, TheOwnTerminalIsRefused) {
  SerialDeviceLine tty("/dev/tty");
  EXPECT_FALSE(tty.Usable());
  EXPECT_EQ(tty.StatusNote(), "own tty");
  EXPECT_EQ(tty.Problem(), "/dev/tty: the terminal this program runs on, not a serial port");
  EXPECT_FALSE(tty.Open(kBaudot45, {}));
}

// The system console is no port for the PC's usual wiring; named, it is, and says so.
TEST(SerialDeviceLineRefusals, TheSystemConsoleOpensOnlyWhenNamed) {
  const std::string consoles = ActiveConsoles();
  std::string console;
  for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyS3"}) {
    const std::string path = std::string("/dev/") + name;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && IsActiveConsole(path, info.st_rdev, consoles)) {
      console = path;
    }
  }
  if (console.empty()) GTEST_SKIP() << "no serial console here (" << consoles << ")";
  SerialDeviceLine usual(console, SerialDeviceLine::Naming::Usual);
  EXPECT_FALSE(usual.Usable());  // checked without opening it
  EXPECT_EQ(usual.StatusNote(), "console");
  EXPECT_EQ(usual.Problem(),
            console + ": the system console; name it in [comport] to use it as a port");
  SerialDeviceLine named(console, SerialDeviceLine::Naming::Named);
  named.Usable();
  EXPECT_EQ(named.StatusNote(), "console");  // not opened here: it is the console
}

struct ConsoleCase {
  const char* path;
  const char* active;
  bool console;
};

TEST(DeviceIdentityTest, TheActiveConsolesAreKnownByName) {
  const ConsoleCase cases[] = {
      {"/dev/ttyS0", "ttyS0\n", true},
      {"/dev/ttyS0", "tty0 ttyS0\n", true},
      {"/dev/ttyS1", "tty0 ttyS0\n", false},
      {"/dev/ttyUSB0", "ttyUSB0", true},
      {"/dev/ttyS0", "", false},
      {"/dev/ttyS", "ttyS0", false},
      {"/tmp/ttyS0", "ttyS0", false},
      {"/dev/ttyAMA0", "ttyS0 ttyAMA0", true},
  };
  for (const ConsoleCase& c : cases) {
    EXPECT_EQ(IsActiveConsole(c.path, 0, c.active), c.console) << c.path << " in " << c.active;
  }
  EXPECT_TRUE(IsActiveConsole("/anything", makedev(5, 1), ""));  // /dev/console itself
  EXPECT_TRUE(IsOwnTerminal(makedev(5, 0)));                     // /dev/tty
  EXPECT_FALSE(IsOwnTerminal(makedev(1, 3)));                    // /dev/null
}

}  // namespace
}  // namespace stentor

namespace stentor {
namespace {

// A far station whose clock runs kFastPercent fast (which a UART takes) never builds up a lag:
// every byte may go as it comes, hour after hour.
TEST(ReceivePacerTest, AFarStationAFewPercentFastBuildsNoLag) {
  ReceivePacer pacer;
  constexpr Micros kCharacter = 165'000;  // 45 baud Baudot
  pacer.Start(0, kCharacter);
  const Micros fast = kCharacter * (100 - ReceivePacer::kFastPercent) / 100;
  for (Micros i = 1; i <= 100'000; ++i) {
    pacer.Advance(i * fast);
    ASSERT_TRUE(pacer.Allowed()) << "byte " << i;
    pacer.Took();
  }
}

// The port is opened at one rate and set to another right after (the UART's divisor comes
// before its line control): the allowance is counted in bytes and stays whole.
TEST(ReceivePacerTest, ARateChangeKeepsTheAllowance) {
  ReceivePacer pacer;
  pacer.Start(0, 1000);
  pacer.SetCharacterTime(165'000);
  std::size_t allowed = 0;
  for (; pacer.Allowed(); ++allowed) pacer.Took();
  EXPECT_EQ(allowed, ReceivePacer::kBurst);
  EXPECT_EQ(pacer.NextAllowed(), ReceivePacer::PacedTime(165'000));
}

}  // namespace
}  // namespace stentor
