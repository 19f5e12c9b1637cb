#include "platform/pc.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace stentor {
namespace {

constexpr std::uint8_t kIrq3Vector = 0x0B;
constexpr std::uint8_t kIrq4Vector = 0x0C;
constexpr std::uint8_t kUnmaskIrq4 = 0xEF;
constexpr std::uint16_t kBase = 0x3F8;

// A device on ports and on the clock that records what the PC asks of it.
class FakeDevice final : public Device, public PortDevice {
 public:
  void CatchUp(Micros now) override {
    catchUps.push_back(now);
    if (onCatchUp) onCatchUp(now);
  }
  Micros NextDeadline() const override { return deadline; }
  std::uint8_t ReadPort(std::uint16_t offset) override {
    reads.push_back(offset);
    return static_cast<std::uint8_t>(0x40 + offset);
  }
  void WritePort(std::uint16_t offset, std::uint8_t value) override {
    writes.emplace_back(offset, value);
  }

  Micros deadline = kNoDeadline;
  std::function<void(Micros)> onCatchUp;
  std::vector<Micros> catchUps;
  std::vector<std::uint16_t> reads;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
};

class PcTest : public ::testing::Test {
 protected:
  PcTest() {
    pc_.AddDevice(device_);
    pc_.MapPorts(kBase, 8, device_);
  }

  // Installs a handler for IRQ 4 that logs, notes the interrupt flag and ends the interrupt.
  void InstallIrq4Handler() {
    pc_.SetVector(kIrq4Vector, [this] {
      log_.push_back("irq4");
      flagInside_.push_back(pc_.InterruptsEnabled());
      pc_.Out(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
    });
    pc_.Out(Pic8259::kMaskPort, kUnmaskIrq4);
  }

  ManualClock clock_;
  Pc pc_{clock_, "."};
  FakeDevice device_;
  std::vector<std::string> log_;
  std::vector<bool> flagInside_;
};

TEST_F(PcTest, UnmappedPortReadsFFAndIgnoresWrites) {
  pc_.Out(0x2F8, 0x12);
  EXPECT_EQ(pc_.In(0x2F8), 0xFF);
  EXPECT_EQ(pc_.In(kBase + 8), 0xFF);
  EXPECT_EQ(pc_.In(kBase - 1), 0xFF);
  EXPECT_TRUE(device_.reads.empty());
  EXPECT_TRUE(device_.writes.empty());
}

TEST_F(PcTest, MappedPortsDispatchWithOffsets) {
  EXPECT_EQ(pc_.In(kBase + 5), 0x45);
  EXPECT_EQ(pc_.In(kBase), 0x40);
  pc_.Out(kBase + 1, 0x07);
  EXPECT_EQ(device_.reads, (std::vector<std::uint16_t>{5, 0}));
  EXPECT_EQ(device_.writes, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{1, 0x07}}));
}

TEST_F(PcTest, MappingABaseAgainReplacesItsDevice) {
  FakeDevice other;
  pc_.MapPorts(kBase, 8, other);
  pc_.In(kBase + 2);
  EXPECT_TRUE(device_.reads.empty());
  EXPECT_EQ(other.reads, std::vector<std::uint16_t>{2});
}

TEST_F(PcTest, PicPortsReachTheController) {
  pc_.Out(Pic8259::kMaskPort, pc_.In(Pic8259::kMaskPort) & kUnmaskIrq4);
  EXPECT_EQ(pc_.Pic().Mask(), 0xA8);
  pc_.SetVector(kIrq4Vector, [] {});  // ends nothing
  pc_.SetIrqLine(4, true);
  pc_.CatchUp();
  EXPECT_EQ(pc_.Pic().InService(), 0x10);
  pc_.Out(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
  EXPECT_EQ(pc_.Pic().InService(), 0x00);
}

TEST_F(PcTest, RaisedIrqRunsItsVectorWithInterruptsOffInside) {
  InstallIrq4Handler();
  pc_.SetIrqLine(4, true);
  pc_.CatchUp();
  EXPECT_EQ(log_, std::vector<std::string>{"irq4"});
  EXPECT_EQ(flagInside_, std::vector<bool>{false});
  EXPECT_TRUE(pc_.InterruptsEnabled());
  EXPECT_EQ(pc_.Pic().InService(), 0);
}

TEST_F(PcTest, MaskedIrqRunsOnceUnmasked) {
  InstallIrq4Handler();
  pc_.Out(Pic8259::kMaskPort, 0xFF);
  pc_.SetIrqLine(4, true);
  pc_.CatchUp();
  EXPECT_TRUE(log_.empty());
  pc_.Out(Pic8259::kMaskPort, kUnmaskIrq4);
  EXPECT_EQ(log_, std::vector<std::string>{"irq4"});
}

TEST_F(PcTest, IrqWithInterruptsDisabledRunsWhenEnabled) {
  InstallIrq4Handler();
  pc_.DisableInterrupts();
  pc_.SetIrqLine(4, true);
  pc_.CatchUp();
  pc_.In(kBase);
  EXPECT_TRUE(log_.empty());
  pc_.EnableInterrupts();
  EXPECT_EQ(log_, std::vector<std::string>{"irq4"});
}

TEST_F(PcTest, LineLeftRaisedDoesNotStorm) {
  InstallIrq4Handler();
  pc_.SetIrqLine(4, true);
  for (int i = 0; i < 5; ++i) pc_.CatchUp();
  EXPECT_EQ(log_.size(), 1u);
  pc_.SetIrqLine(4, false);
  pc_.SetIrqLine(4, true);
  pc_.CatchUp();
  EXPECT_EQ(log_.size(), 2u);
}

TEST_F(PcTest, HandlersDoNotNest) {
  pc_.Out(Pic8259::kMaskPort, 0x00);
  pc_.SetVector(kIrq4Vector, [this] {
    log_.push_back("irq4 begins");
    pc_.SetIrqLine(3, true);  // a higher-priority IRQ
    pc_.In(kBase);
    pc_.EnableInterrupts();  // even an STI inside does not let it in
    log_.push_back("irq4 ends");
    pc_.Out(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
  });
  pc_.SetVector(kIrq3Vector, [this] {
    log_.push_back("irq3");
    pc_.Out(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
  });
  pc_.SetIrqLine(4, true);
  pc_.CatchUp();
  EXPECT_EQ(log_, (std::vector<std::string>{"irq4 begins", "irq4 ends", "irq3"}));
}

TEST_F(PcTest, HandlerThatSkipsEndOfInterruptShutsOutItsLine) {
  int runs = 0;
  pc_.SetVector(kIrq4Vector, [&runs] { ++runs; });
  pc_.Out(Pic8259::kMaskPort, kUnmaskIrq4);
  for (int i = 0; i < 3; ++i) {
    pc_.SetIrqLine(4, true);
    pc_.CatchUp();
    pc_.SetIrqLine(4, false);
  }
  EXPECT_EQ(runs, 1);
}

TEST_F(PcTest, BiosHandlerEndsAnIrqTheProgramDidNotClaim) {
  pc_.Out(Pic8259::kMaskPort, kUnmaskIrq4);
  pc_.SetIrqLine(4, true);
  pc_.CatchUp();
  EXPECT_EQ(pc_.Pic().InService(), 0);
}

TEST_F(PcTest, EmptyVectorDropsTheIrq) {
  pc_.Out(Pic8259::kMaskPort, 0x00);
  pc_.SetVector(kIrq4Vector, nullptr);
  pc_.SetIrqLine(4, true);
  pc_.CatchUp();
  EXPECT_EQ(pc_.Pic().InService(), 0);
  pc_.SetIrqLine(4, false);
  InstallIrq4Handler();
  pc_.SetIrqLine(4, true);
  pc_.CatchUp();
  EXPECT_EQ(log_.size(), 1u);
}

TEST_F(PcTest, HandlerMaySetItsOwnVector) {
  const std::string big(100, 'x');  // too big to be stored inside the function object
  pc_.Out(Pic8259::kMaskPort, kUnmaskIrq4);
  pc_.SetVector(kIrq4Vector, [this, big] {
    pc_.SetVector(kIrq4Vector, nullptr);
    log_.push_back(big);
    pc_.Out(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
  });
  pc_.SetIrqLine(4, true);
  pc_.CatchUp();
  EXPECT_EQ(log_, std::vector<std::string>{big});
}

TEST_F(PcTest, SavedVectorSetsBackAsItWas) {
  InstallIrq4Handler();
  const InterruptVector saved = pc_.GetVector(kIrq4Vector);
  pc_.SetVector(kIrq4Vector, [] {});
  pc_.SetVector(kIrq4Vector, saved);
  pc_.SetIrqLine(4, true);
  pc_.CatchUp();
  EXPECT_EQ(log_, std::vector<std::string>{"irq4"});
}

struct ServiceCase {
  const char* what;
  void (*call)(Pc&);
};

constexpr ServiceCase kServices[] = {
    {"port read", [](Pc& pc) { pc.In(0x2F8); }},
    {"port write", [](Pc& pc) { pc.Out(0x2F8, 0); }},
    {"key poll", [](Pc& pc) { pc.KeyReady(); }},
    {"shift state", [](Pc& pc) { pc.ShiftFlags(); }},
    {"break poll", [](Pc& pc) { pc.TakeBreak(); }},
    {"mouse", [](Pc& pc) { pc.LeftPresses(); }},
    {"time of day", [](Pc& pc) { pc.Time(); }},
    {"date", [](Pc& pc) { pc.Date(); }},
    {"monotonic clock", [](Pc& pc) { pc.Monotonic(); }},
    {"delay", [](Pc& pc) { pc.Delay(1); }},
    {"idle", [](Pc& pc) { pc.ReleaseTimeSlice(); }},
};

TEST(PcServiceTest, EveryServiceLetsDevicesCatchUpAndDeliversIrqs) {
  for (const ServiceCase& service : kServices) {
    ManualClock clock;
    Pc pc(clock, ".");
    FakeDevice device;
    pc.AddDevice(device);
    int runs = 0;
    device.onCatchUp = [&pc](Micros) { pc.SetIrqLine(4, true); };
    pc.SetVector(kIrq4Vector, [&pc, &runs] {
      ++runs;
      pc.Out(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
    });
    pc.Pic().WritePort(Pic8259::kMaskPort, kUnmaskIrq4);
    service.call(pc);
    EXPECT_FALSE(device.catchUps.empty()) << service.what;
    EXPECT_EQ(runs, 1) << service.what;
  }
}

TEST_F(PcTest, BiosComTableWords) {
  constexpr std::uint16_t kWords[] = {0x3F8, 0x2F8, 0x000, 0x2E8};
  for (std::uint16_t i = 0; i < 4; ++i) pc_.SetBiosWord(Pc::kBiosComTable + 2 * i, kWords[i]);
  for (std::uint16_t i = 0; i < 4; ++i)
    EXPECT_EQ(pc_.BiosWord(Pc::kBiosComTable + 2 * i), kWords[i]);
  EXPECT_EQ(pc_.BiosWord(0x01), 0xF803);  // little-endian bytes, as in memory
  pc_.SetBiosWord(0xFF, 0x1234);          // would run past the data area
  EXPECT_EQ(pc_.BiosWord(0xFF), 0);
  EXPECT_EQ(pc_.BiosWord(0xFE), 0);
}

struct RestCase {
  const char* what;
  void (*between)(Pc&);
};

constexpr RestCase kRestCases[] = {
    {"the same port again", nullptr},
    {"another port read between", [](Pc& pc) { pc.In(kBase + 1); }},
    {"a port write between", [](Pc& pc) { pc.Out(kBase + 1, 0); }},
    {"a key poll between", [](Pc& pc) { pc.KeyReady(); }},
    {"a clock read between", [](Pc& pc) { pc.Time(); }},
};

TEST(PcRestTest, PortReadsNeverWaitHoweverOftenTheyRepeat) {
  for (const RestCase& c : kRestCases) {
    ManualClock clock;
    Pc pc(clock, ".");
    FakeDevice device;
    pc.AddDevice(device);
    pc.MapPorts(kBase, 8, device);
    device.deadline = clock.Monotonic() + 5000;
    for (int i = 0; i < 5; ++i) {
      pc.In(kBase + 5);
      if (c.between != nullptr) c.between(pc);
    }
    EXPECT_EQ(clock.Monotonic(), 0) << c.what;
  }
}

TEST_F(PcTest, AwaitingADeviceRestsUntilItsNextDeadline) {
  device_.deadline = 5000;
  pc_.AwaitDevice();
  EXPECT_EQ(clock_.Monotonic(), 5000);
  EXPECT_EQ(device_.catchUps.back(), 5000);
}

TEST_F(PcTest, AwaitingWithNoDeviceDeadlineReturnsAtOnce) {
  pc_.AwaitDevice();
  EXPECT_EQ(clock_.Monotonic(), 0);
  EXPECT_EQ(clock_.Waits(), 0);
  EXPECT_FALSE(device_.catchUps.empty()) << "the devices still catch up";
}

TEST_F(PcTest, AwaitingInsideAHandlerDoesNotRest) {
  device_.deadline = 5000;
  pc_.Out(Pic8259::kMaskPort, kUnmaskIrq4);
  pc_.SetVector(kIrq4Vector, [this] {
    pc_.AwaitDevice();
    pc_.Out(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
  });
  pc_.SetIrqLine(4, true);
  pc_.CatchUp();
  EXPECT_EQ(clock_.Monotonic(), 0);
}

TEST_F(PcTest, AStatusCheckFollowedByOneMoreReadDoesNotWait) {
  device_.deadline = 5000;
  pc_.In(kBase + 5);  // "is the transmitter busy?"
  pc_.In(kBase + 5);  // the write routine's own check
  EXPECT_EQ(clock_.Monotonic(), 0);
}

TEST_F(PcTest, RepeatedPortReadWithoutDeadlineDoesNotRest) {
  pc_.In(kBase + 5);
  pc_.In(kBase + 5);
  EXPECT_EQ(clock_.Monotonic(), 0);
  EXPECT_EQ(clock_.Waits(), 0);
}

TEST_F(PcTest, InterruptBetweenTwoReadsEndsTheRepeat) {
  InstallIrq4Handler();
  device_.deadline = 5000;
  pc_.In(kBase + 5);
  pc_.SetIrqLine(4, true);
  pc_.In(kBase + 5);  // the IRQ is taken before this read
  EXPECT_EQ(log_.size(), 1u);
  EXPECT_EQ(clock_.Monotonic(), 0);
}

TEST_F(PcTest, RepeatedReadsInsideAHandlerDoNotRest) {
  device_.deadline = 5000;
  pc_.Out(Pic8259::kMaskPort, kUnmaskIrq4);
  pc_.SetVector(kIrq4Vector, [this] {
    pc_.In(kBase + 2);
    pc_.In(kBase + 2);
    pc_.Out(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
  });
  pc_.SetIrqLine(4, true);
  pc_.CatchUp();
  EXPECT_EQ(device_.reads.size(), 2u);
  EXPECT_EQ(clock_.Monotonic(), 0);
}

TEST_F(PcTest, DelayAdvancesTheClockAndDevicesCatchUpOnTheWay) {
  InstallIrq4Handler();
  device_.deadline = 3000;
  Micros irqAt = -1;
  device_.onCatchUp = [this](Micros now) {
    if (now < device_.deadline) return;
    device_.deadline = kNoDeadline;
    pc_.SetIrqLine(4, true);
  };
  pc_.SetVector(kIrq4Vector, [this, &irqAt] {
    irqAt = clock_.Monotonic();
    pc_.Out(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
  });
  pc_.Delay(10);
  EXPECT_EQ(clock_.Monotonic(), 10'000);
  EXPECT_EQ(irqAt, 3000);
  EXPECT_EQ(device_.catchUps.back(), 10'000);
}

TEST_F(PcTest, ReleaseTimeSliceRestsUntilNextSecondOrEarlierDeadline) {
  clock_.SetTime({12, 0, 0, 25});
  pc_.ReleaseTimeSlice();
  EXPECT_EQ(clock_.Time().second, 1);
  EXPECT_EQ(clock_.Time().hundredths, 0);

  device_.deadline = clock_.Monotonic() + 100'000;
  pc_.ReleaseTimeSlice();
  EXPECT_EQ(clock_.Time().second, 1);
  EXPECT_EQ(clock_.Time().hundredths, 10);
  EXPECT_EQ(device_.catchUps.back(), clock_.Monotonic());
}

TEST_F(PcTest, KeyboardPassesThrough) {
  EXPECT_FALSE(pc_.KeyReady());
  pc_.Keyboard().Push({'a', 0x1E});
  pc_.Keyboard().Push({0, 0x3B});
  pc_.Keyboard().SetShiftFlags(shift_bits::kAlt);
  EXPECT_TRUE(pc_.KeyReady());
  EXPECT_EQ(pc_.ShiftFlags(), shift_bits::kAlt);
  EXPECT_EQ(pc_.ReadKey(), (BiosKey{'a', 0x1E}));
  EXPECT_EQ(pc_.ReadKey(), (BiosKey{0, 0x3B}));
  EXPECT_FALSE(pc_.KeyReady());
  pc_.Keyboard().NoteBreak();
  EXPECT_TRUE(pc_.TakeBreak());
  EXPECT_FALSE(pc_.TakeBreak());
}

TEST_F(PcTest, ReadKeyRestsUntilAKeyArrives) {
  int waits = 0;
  clock_.SetWaitHook([this, &waits](Micros) {
    if (++waits == 3) pc_.Keyboard().Push({'z', 0x2C});
    return false;
  });
  EXPECT_EQ(pc_.ReadKey(), (BiosKey{'z', 0x2C}));
  EXPECT_EQ(waits, 3);
  EXPECT_EQ(clock_.Monotonic(), 3 * kMicrosPerSecond);
}

TEST_F(PcTest, KeyFromADeviceIsReadyAtTheNextPoll) {
  device_.onCatchUp = [this](Micros) {
    if (!pc_.Keyboard().Available()) pc_.Keyboard().Push({'q', 0x10});
  };
  EXPECT_TRUE(pc_.KeyReady());
}

TEST_F(PcTest, MouseWithoutDriverReportsNoPresses) {
  pc_.MouseDriver().NoteLeftPress(78, 1);
  EXPECT_EQ(pc_.LeftPresses().count, 0);
}

TEST_F(PcTest, MousePressesSinceLastQuery) {
  pc_.MouseDriver().SetInstalled(true);
  pc_.MouseDriver().NoteLeftPress(10, 5);
  pc_.MouseDriver().NoteLeftPress(78, 1);
  const MousePresses presses = pc_.LeftPresses();
  EXPECT_EQ(presses.count, 2);
  EXPECT_EQ(presses.column, 78);
  EXPECT_EQ(presses.row, 1);
  EXPECT_EQ(pc_.LeftPresses().count, 0);
}

TEST_F(PcTest, RemovedDeviceIsNoLongerAsked) {
  pc_.RemoveDevice(device_);
  pc_.KeyReady();
  EXPECT_TRUE(device_.catchUps.empty());
}

TEST_F(PcTest, DeviceMayRemoveItselfWhileCatchingUp) {
  FakeDevice second;
  pc_.AddDevice(second);
  device_.onCatchUp = [this](Micros) { pc_.RemoveDevice(device_); };
  pc_.KeyReady();
  pc_.KeyReady();
  EXPECT_EQ(device_.catchUps.size(), 1u);
  EXPECT_GE(second.catchUps.size(), 1u);
}

}  // namespace
}  // namespace stentor

namespace stentor {
namespace {

TEST_F(PcTest, ADeviceThatEndsTheProgramLeavesTheOthersCatchingUpForTheExitChain) {
  bool endNow = true;
  device_.onCatchUp = [&](Micros) {
    if (endNow) pc_.DosServices().Halt(143);
  };
  EXPECT_THROW(pc_.CatchUp(), ProgramEnd);
  endNow = false;
  const std::size_t before = device_.catchUps.size();
  pc_.CatchUp();
  EXPECT_EQ(device_.catchUps.size(), before + 1);
}

}  // namespace
}  // namespace stentor
