#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/uart8250.h"
#include "serial/serial_driver.h"
#include "support/test_line.h"

namespace stentor {
namespace {

using ::testing::ElementsAre;

// The driver on COM1 of a PC with the 8250 model wired to a test line.
class SerialOnUart8250Test : public ::testing::Test {
 protected:
  static constexpr std::uint16_t kCom1 = 0x3F8;
  static constexpr Micros kBaudotAt45 = 166'667;  // 7.5 bits at 45.00 baud

  SerialOnUart8250Test() {
    auto line = std::make_unique<TestLine>();
    line_ = line.get();
    uart_ = std::make_unique<Uart8250>(pc_, 4, std::move(line));
    pc_.MapPorts(kCom1, Uart8250::kPortCount, *uart_);
    pc_.AddDevice(*uart_);
    pc_.SetBiosWord(0, kCom1);
    driver_.SerialInit();
  }
  ~SerialOnUart8250Test() override { pc_.RemoveDevice(*uart_); }

  std::string ReadAll() {
    std::string bytes;
    while (driver_.RxAvailable()) bytes.push_back(static_cast<char>(driver_.RxRead()));
    return bytes;
  }

  ManualClock clock_;
  Pc pc_{clock_, "."};
  TestLine* line_ = nullptr;
  std::unique_ptr<Uart8250> uart_;
  SerialDriver driver_{pc_};
};

TEST_F(SerialOnUart8250Test, TheLineGetsTheRateFramingAndPttOfTheDriver) {
  driver_.SerialOpen(0, 0, 4, 0, 1);
  driver_.SetPtt(false);
  ASSERT_FALSE(line_->Settings().empty());
  const LineSettings& settings = line_->Settings().back();
  EXPECT_EQ(settings.divisor, 2560);
  EXPECT_EQ(settings.dataBits, 5);
  EXPECT_EQ(settings.parity, LineParity::None);
  EXPECT_TRUE(settings.longStop);
  EXPECT_EQ(line_->Wires(), (ModemWires{true, false}));
  driver_.SetPtt(true);
  EXPECT_EQ(line_->Wires(), (ModemWires{true, true}));

  driver_.SerialClose();
  EXPECT_FALSE(line_->IsOpen());
  EXPECT_EQ(line_->Wires(), (ModemWires{false, false}));
}

TEST_F(SerialOnUart8250Test, BytesOnTheLineReachTheRingWhileTheProgramWaits) {
  driver_.SerialOpen(0, 8, 4, 3, 0);  // 1200 baud 8N1
  line_->Feed("RYRY CQ");
  pc_.Delay(100);  // 7 characters of 8.3 ms
  EXPECT_EQ(ReadAll(), "RYRY CQ");
}

TEST_F(SerialOnUart8250Test, SendByteWaitsOneCharacterTimeOnlyBehindAnotherByte) {
  driver_.SerialOpen(0, 0, 4, 0, 1);
  driver_.SetPtt(true);
  const Micros start = clock_.Monotonic();
  driver_.SendByte(0x1F);  // straight into the shift register
  driver_.SendByte(0x08);  // waits in the holding register
  EXPECT_EQ(clock_.Monotonic(), start);
  driver_.SendByte(0x02);  // the holding register empties after the first character
  EXPECT_EQ(clock_.Monotonic() - start, kBaudotAt45);
  pc_.Delay(1000);
  EXPECT_EQ(line_->Sent(), std::string("\x1F\x08\x02"));
}

// The main loop's idle step asks TxBusy, then sends: with the holding register free, the byte
// goes in at once, also while the shift register is busy.
TEST_F(SerialOnUart8250Test, AReadyTransmitterTakesTheByteWithoutWaiting) {
  driver_.SerialOpen(0, 0, 4, 0, 1);
  driver_.SetPtt(true);
  driver_.SendByte(0x1F);  // the shift register is busy from now on
  const Micros start = clock_.Monotonic();
  ASSERT_FALSE(driver_.TxBusy());
  driver_.SendByte(0x1F);
  EXPECT_EQ(clock_.Monotonic(), start);
  EXPECT_TRUE(driver_.TxBusy());
}

TEST_F(SerialOnUart8250Test, ARunTimeErrorUnkeysAndClosesTheLine) {
  driver_.SerialOpen(0, 0, 4, 0, 1);
  driver_.SetPtt(true);
  try {
    pc_.DosServices().RunError(101, "test");
  } catch (const ProgramEnd&) {
    pc_.DosServices().RunExitChain();
  }
  EXPECT_FALSE(line_->IsOpen());
  EXPECT_EQ(line_->Wires(), (ModemWires{false, false}));
  EXPECT_FALSE(uart_->IrqRaised());
}

}  // namespace
}  // namespace stentor
