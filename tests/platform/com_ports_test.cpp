#include "platform/com_ports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "line_test_pty.h"
#include "platform/lines/serial_device_line.h"
#include "platform/pc.h"

namespace stentor {
namespace {

constexpr std::uint16_t kCom1 = 0x3F8;
constexpr std::uint8_t kCom1Vector = 0x0C;
constexpr Micros kBaudotAt45 = 166'667;

class ComPortsTest : public ::testing::Test {
 protected:
  ComPortsTest() : pc_(clock_, std::filesystem::temp_directory_path()) {}

  std::unique_ptr<ComPorts> Wire(std::array<std::string, 4> lines) {
    ComWiring wiring;
    wiring.lines = std::move(lines);
    return ComPorts::Wire(pc_, wiring);
  }

  // The driver's open of COM1: vector, rate high byte first, framing, DTR + RTS + OUT2, the
  // receive interrupt, the 8259 mask; then PTT off.
  void OpenCom1(std::uint8_t lineControl) {
    pc_.SetVector(kCom1Vector, [this] {
      taken_.push_back(pc_.In(kCom1));
      pc_.Out(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
    });
    pc_.DisableInterrupts();
    Out(3, 0x80);
    Out(1, 0x0A);
    Out(0, 0x00);
    Out(3, lineControl);
    Out(4, 0x0B);
    Out(1, 0x01);
    pc_.Out(Pic8259::kMaskPort, pc_.In(Pic8259::kMaskPort) & 0xEF);
    pc_.EnableInterrupts();
    Out(4, 0x09);
  }

  void CloseCom1() {
    pc_.DisableInterrupts();
    Out(4, 0x00);
    pc_.Out(Pic8259::kMaskPort, pc_.In(Pic8259::kMaskPort) | 0x18);
    Out(1, 0x00);
    pc_.EnableInterrupts();
  }

  void Out(std::uint16_t reg, std::uint8_t value) {
    pc_.Out(static_cast<std::uint16_t>(kCom1 + reg), value);
  }

  ManualClock clock_;
  Pc pc_;
  std::vector<std::uint8_t> taken_;
};

TEST_F(ComPortsTest, BiosTableListsThePortsWhoseLinesCanBeUsed) {
  auto ports = Wire({"loopback", "/dev/ttyUSB-not-there", "", "loopback"});
  EXPECT_EQ(pc_.BiosWord(0), 0x3F8);
  EXPECT_EQ(pc_.BiosWord(2), 0);
  EXPECT_EQ(pc_.BiosWord(6), 0x2E8);
  EXPECT_EQ(ports->StatusNote(0), "");
  EXPECT_EQ(ports->Problem(0), "");
  EXPECT_EQ(ports->StatusNote(1), "absent");
  EXPECT_EQ(ports->Problem(1), "/dev/ttyUSB-not-there: no such device");
  // The default wiring puts COM3 on /dev/ttyS2, listed only when it may be used.
  const bool ttyS2 = SerialDeviceLine("/dev/ttyS2").Usable();
  EXPECT_EQ(pc_.BiosWord(4), ttyS2 ? 0x3E8 : 0);
  EXPECT_EQ(ports->Problem(2).empty(), ttyS2);
  EXPECT_EQ(ports->StatusNote(-1), "");
  EXPECT_EQ(ports->Problem(4), "");
}

TEST_F(ComPortsTest, CardsSitAtTheirBasesAndIrqs) {
  auto ports = Wire({"loopback", "loopback", "loopback", "loopback"});
  constexpr std::array<std::uint16_t, 4> kBases{0x3F8, 0x2F8, 0x3E8, 0x2E8};
  constexpr std::array<int, 4> kIrqs{4, 3, 4, 3};
  for (int i = 0; i < 4; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    EXPECT_EQ(pc_.BiosWord(static_cast<std::uint16_t>(2 * i)), kBases[slot]);
    EXPECT_EQ(ports->Uart(i).Irq(), kIrqs[slot]);
    // Line control reads back through the port map.
    pc_.Out(static_cast<std::uint16_t>(kBases[slot] + 3), static_cast<std::uint8_t>(0x03 + i));
    EXPECT_EQ(pc_.In(static_cast<std::uint16_t>(kBases[slot] + 3)), 0x03 + i);
  }
}

TEST_F(ComPortsTest, UnusablePortIsNotOnTheBus) {
  Wire({"/dev/ttyUSB-not-there", "", "", ""});
  EXPECT_EQ(pc_.In(kCom1 + 5), 0xFF);
}

TEST_F(ComPortsTest, LoopbackEchoesThroughTheInterruptPath) {
  Wire({"loopback", "", "", ""});
  OpenCom1(0x04);
  Out(4, 0x0B);  // PTT on
  Out(0, 0x11);
  Out(0, 0x12);
  for (int i = 0; i < 3; ++i) {
    clock_.Advance(kBaudotAt45);
    pc_.CatchUp();
  }
  EXPECT_EQ(taken_, (std::vector<std::uint8_t>{0x11, 0x12}));
}

TEST_F(ComPortsTest, NoDeviceIsOpenedBeforeTheProgramProgramsItsPort) {
  PtyPair pty;
  if (!pty.Ok()) GTEST_SKIP() << "no pseudo-terminals here";
  auto ports = Wire({pty.SlavePath(), "", "", ""});
  EXPECT_EQ(pc_.BiosWord(0), kCom1);
  const speed_t untouched = pty.Settings().c_ospeed;
  pc_.In(kCom1 + 2);  // reads do not open it
  pc_.In(kCom1 + 5);
  EXPECT_FALSE(ports->Uart(0).AttachedLine().IsOpen());
  EXPECT_EQ(pty.Settings().c_ospeed, untouched);
  OpenCom1(0x04);
  EXPECT_TRUE(ports->Uart(0).AttachedLine().IsOpen());
  int exclusive = 0;
  ASSERT_EQ(ioctl(ports->Uart(0).WaitFd(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  CloseCom1();
  EXPECT_FALSE(ports->Uart(0).AttachedLine().IsOpen());
}

class ComPortOnPty : public ComPortsTest {
 protected:
  void SetUp() override {
    if (!pty_.Ok()) GTEST_SKIP() << "no pseudo-terminals here";
    ports_ = Wire({pty_.SlavePath(), "", "", ""});
  }

  // Input crosses the pty asynchronously: wait for it, then let the PC catch up.
  void AwaitInput() {
    ASSERT_TRUE(PtyPair::WaitReadable(ports_->Uart(0).WaitFd()));
    for (int i = 0; i < 10; ++i) {
      clock_.Advance(kBaudotAt45);
      pc_.CatchUp();
    }
  }

  PtyPair pty_;
  std::unique_ptr<ComPorts> ports_;
};

TEST_F(ComPortOnPty, BytesSentArriveOnTheFarEnd) {
  OpenCom1(0x04);
  Out(4, 0x0B);
  Out(0, 0x1F);
  Out(0, 0x04);
  clock_.Advance(2 * kBaudotAt45);
  pc_.CatchUp();
  EXPECT_EQ(pty_.ReadMaster(), "\x1F\x04");
}

TEST_F(ComPortOnPty, BytesFromTheFarEndReachTheHandler) {
  OpenCom1(0x03);
  pty_.WriteMaster("RYRY");
  AwaitInput();
  EXPECT_EQ(taken_, (std::vector<std::uint8_t>{'R', 'Y', 'R', 'Y'}));
}

TEST_F(ComPortOnPty, TtyHoldsTheRateAndStopBitsTheProgramAskedFor) {
  OpenCom1(0x04);
  const termios2 t = pty_.Settings();
  EXPECT_EQ(t.c_ospeed, 45u);
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_cflag & HUPCL);
  // The pseudo-terminal keeps 8 data bits: the note for the status row says what it holds.
  EXPECT_EQ(ports_->StatusNote(0), "8N2!");
  EXPECT_EQ(ports_->Problem(0), pty_.SlavePath() + ": holds 8N2 at 45 baud, not 5N1.5 at 45 baud");
  // A re-open in ASCII framing at 1200 baud.
  CloseCom1();
  pc_.DisableInterrupts();
  Out(3, 0x80);
  Out(1, 0x00);
  Out(0, 0x60);
  Out(3, 0x03);
  Out(4, 0x0B);
  Out(1, 0x01);
  pc_.EnableInterrupts();
  EXPECT_EQ(pty_.Settings().c_ospeed, 1200u);
  EXPECT_FALSE(pty_.Settings().c_cflag & CSTOPB);
  EXPECT_EQ(ports_->StatusNote(0), "");
}

TEST_F(ComPortOnPty, DeviceThatGoesAwayIsShownAndNothingBreaks) {
  OpenCom1(0x03);
  pty_.WriteMaster("A");
  AwaitInput();
  pty_.CloseMaster();
  clock_.Advance(kBaudotAt45);
  pc_.CatchUp();
  EXPECT_EQ(ports_->StatusNote(0), "lost");
  EXPECT_EQ(ports_->Problem(0), pty_.SlavePath() + ": device lost (unplugged?)");
  // The program goes on: it sends, polls and closes as before.
  Out(4, 0x0B);
  Out(0, 0x41);
  Out(0, 0x42);
  int polls = 0;
  while (!(pc_.In(kCom1 + 5) & 0x20) && ++polls < 100) pc_.AwaitDevice();
  EXPECT_LT(polls, 100);
  CloseCom1();
  EXPECT_EQ(taken_, (std::vector<std::uint8_t>{'A'}));
  // The next open tries the device again: the note is no longer "lost". (Whether it is then
  // "absent" depends on whether another test's pseudo-terminal has taken the same number.)
  OpenCom1(0x03);
  EXPECT_NE(ports_->StatusNote(0), "lost");
}

}  // namespace
}  // namespace stentor
