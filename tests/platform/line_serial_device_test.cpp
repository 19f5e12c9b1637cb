#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "line_test_pty.h"
#include "platform/lines/serial_device_line.h"

namespace stentor {
namespace {

const LineSettings kBaudot45{2560, 5, LineParity::None, true};
const LineSettings kAscii45{2560, 8, LineParity::None, false};

class SerialDeviceLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pty_.Ok()) GTEST_SKIP() << "no pseudo-terminals here";
  }

  // Input crosses the pty asynchronously: wait for it, then let the line take it.
  std::string Receive(SerialDeviceLine& line) {
    std::string got;
    if (!PtyPair::WaitReadable(line.WaitFd())) return got;
    line.CatchUp(0);
    while (const auto byte = line.Receive()) got.push_back(static_cast<char>(*byte));
    return got;
  }

  PtyPair pty_;
};

TEST_F(SerialDeviceLineTest, BytesGoBothWays) {
  SerialDeviceLine line(pty_.SlavePath());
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
  SerialDeviceLine line(pty_.SlavePath());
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
  SerialDeviceLine line(pty_.SlavePath());
  ASSERT_TRUE(line.Open(kBaudot45, {}));
  EXPECT_EQ(pty_.Settings().c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line.StatusNote(), "8N2!");
  EXPECT_EQ(line.Problem(), pty_.SlavePath() + ": holds 8N2 at 45 baud, not 5N1.5 at 45 baud");
  line.Configure(kAscii45);
  EXPECT_EQ(line.StatusNote(), "");
  EXPECT_EQ(line.Problem(), "");
}

TEST_F(SerialDeviceLineTest, SettingsAreRestoredAtClose) {
  const termios2 before = pty_.Settings();
  {
    SerialDeviceLine line(pty_.SlavePath());
    ASSERT_TRUE(line.Open(kBaudot45, {}));
    ASSERT_NE(pty_.Settings().c_ospeed, before.c_ospeed);
    line.Close();
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(line.WaitFd(), -1);
  }
  const termios2 after = pty_.Settings();
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_ospeed, before.c_ospeed);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

TEST_F(SerialDeviceLineTest, OpenIsExclusive) {
  SerialDeviceLine line(pty_.SlavePath());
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
  SerialDeviceLine line(pty_.SlavePath());
  ASSERT_TRUE(line.Open(kAscii45, {}));
  pty_.WriteMaster("K");
  ASSERT_EQ(Receive(line), "K");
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
}

TEST_F(SerialDeviceLineTest, ModemCallsThatAPseudoTerminalRefusesAreTolerated) {
  SerialDeviceLine line(pty_.SlavePath());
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

}  // namespace
}  // namespace stentor
