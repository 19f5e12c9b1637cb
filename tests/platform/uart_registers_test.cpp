#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uart_fixture.h"

namespace stentor {
namespace {

using Lcr = Uart8250::Lcr;
using Ier = Uart8250::Ier;
using Iir = Uart8250::Iir;

class UartRegisters : public UartFixture {};

TEST_F(UartRegisters, DivisorLatchHoldsTheRate) {
  struct Case {
    std::uint8_t low, high;
    std::uint16_t divisor;
    std::uint32_t wholeBaud;
  };
  constexpr Case kCases[] = {
      {0x00, 0x0A, 2560, 45},  {0x17, 0x04, 1047, 110}, {0x80, 0x04, 1152, 100},
      {0x01, 0x00, 1, 115200}, {0x00, 0x00, 0, 2},  // a latch of 0 counts as 65536
  };
  for (const Case& c : kCases) {
    Write(Reg::LineControl, Lcr::kDivisorLatch);
    Write(Reg::InterruptEnable, c.high);
    Write(Reg::Data, c.low);
    EXPECT_EQ(Read(Reg::Data), c.low);
    EXPECT_EQ(Read(Reg::InterruptEnable), c.high);
    Write(Reg::LineControl, kAscii);
    EXPECT_EQ(uart_->Settings().divisor, c.divisor);
    EXPECT_EQ(line_->Settings().back().divisor, c.divisor);
    EXPECT_EQ(WholeBaud(line_->Settings().back()), c.wholeBaud);
  }
  // With the latch deselected, offset 1 is the interrupt enable register again.
  Write(Reg::InterruptEnable, 0x01);
  EXPECT_EQ(Read(Reg::InterruptEnable), 0x01);
}

TEST_F(UartRegisters, LineControlGivesTheFraming) {
  struct Case {
    std::uint8_t lcr;
    const char* framing;
  };
  constexpr Case kCases[] = {
      {0x04, "5N1.5"}, {0x03, "8N1"}, {0x07, "8N2"}, {0x00, "5N1"}, {0x02, "7N1"},
      {0x0A, "7O1"},   {0x1B, "8E1"}, {0x2B, "8M1"}, {0x3B, "8S1"}, {0x38, "5S1"},
  };
  Program(kDivisor45, 0x03);
  for (const Case& c : kCases) {
    Write(Reg::LineControl, c.lcr);
    EXPECT_EQ(Read(Reg::LineControl), c.lcr);
    EXPECT_EQ(FramingText(uart_->Settings()), c.framing) << int{c.lcr};
    EXPECT_EQ(FramingText(line_->Settings().back()), c.framing) << int{c.lcr};
  }
}

TEST_F(UartRegisters, TheLineOpensOnceTheLatchIsDeselectedWithTheFinishedSettings) {
  Write(Reg::LineControl, Lcr::kDivisorLatch);
  Write(Reg::InterruptEnable, 0x0A);
  Write(Reg::Data, 0x00);
  Write(Reg::ModemControl, 0x0B);
  EXPECT_EQ(line_->Opens(), 0) << "no rate or framing half programmed reaches the line";
  EXPECT_TRUE(line_->Settings().empty());
  Write(Reg::LineControl, kBaudot);
  ASSERT_EQ(line_->Opens(), 1);
  ASSERT_EQ(line_->Settings().size(), 1u);
  const LineSettings held = line_->Settings().back();
  EXPECT_EQ(held.divisor, kDivisor45);
  EXPECT_EQ(FramingText(held), "5N1.5");
  EXPECT_EQ(line_->Wires(), (ModemWires{true, true})) << "the wires written meanwhile";
  // The same settings again are not sent again.
  const std::size_t count = line_->Settings().size();
  Write(Reg::LineControl, kBaudot);
  EXPECT_EQ(line_->Settings().size(), count);
}

TEST_F(UartRegisters, ModemControlDrivesTheWires) {
  struct Case {
    std::uint8_t mcr;
    bool dtr, rts;
  };
  constexpr Case kCases[] = {
      {0x0B, true, true},   {0x09, true, false}, {0x0A, false, true},
      {0x08, false, false}, {0x03, true, true},  {0xFF, true, true},
  };
  Program(kDivisor45, kBaudot);
  for (const Case& c : kCases) {
    Write(Reg::ModemControl, c.mcr);
    EXPECT_EQ(Read(Reg::ModemControl), c.mcr & Uart8250::Mcr::kWritable);
    EXPECT_EQ(line_->Wires(), (ModemWires{c.dtr, c.rts})) << int{c.mcr};
  }
}

TEST_F(UartRegisters, DriverOpenAndCloseSequenceOnTheWires) {
  OpenLikeDriver(kDivisor45, kBaudot);
  Write(Reg::ModemControl, 0x09);  // PTT off right after the open
  CloseLikeDriver();
  const std::vector<ModemWires> expected{
      {false, false}, {true, true}, {true, false}, {false, false}};
  EXPECT_EQ(line_->WireChanges(), expected);
  EXPECT_EQ(line_->Opens(), 1);
  EXPECT_EQ(line_->Closes(), 1);
  EXPECT_FALSE(line_->IsOpen());
}

TEST_F(UartRegisters, LineOpensAtTheFirstProgrammingAndClosesWithThePort) {
  Write(Reg::ModemControl, 0x00);  // nothing programmed yet
  Read(Reg::InterruptId);
  EXPECT_EQ(line_->Opens(), 0);
  OpenLikeDriver(kDivisor45, kBaudot);
  EXPECT_TRUE(line_->IsOpen());
  Write(Reg::ModemControl, 0x00);  // modem control alone keeps the port
  EXPECT_TRUE(line_->IsOpen());
  Write(Reg::InterruptEnable, 0x00);
  EXPECT_FALSE(line_->IsOpen());
  OpenLikeDriver(kDivisor45, kAscii);  // a re-open at another format
  EXPECT_TRUE(line_->IsOpen());
  EXPECT_EQ(line_->Opens(), 2);
  EXPECT_EQ(FramingText(line_->Settings().back()), "8N1");
}

TEST_F(UartRegisters, LineThatCannotOpenIsTriedOncePerOpenOfThePort) {
  line_->MakeAbsent("busy", "test line: busy");
  OpenLikeDriver(kDivisor45, kBaudot);
  Write(Reg::ModemControl, 0x09);
  EXPECT_EQ(line_->Opens(), 1);
  EXPECT_EQ(line_->StatusNote(), "busy");
  // The port still works as a UART with nothing attached: the transmitter runs, nothing comes.
  Write(Reg::Data, 0x1F);
  Pass(kBaudotAt45);
  EXPECT_TRUE(HoldingEmpty());
  EXPECT_FALSE(DataReady());
  CloseLikeDriver();
  OpenLikeDriver(kDivisor45, kBaudot);
  EXPECT_EQ(line_->Opens(), 2);
}

TEST_F(UartRegisters, LostLineIsTriedAgainAtTheNextOpen) {
  OpenLikeDriver(kDivisor45, kBaudot);
  line_->Lose();
  EXPECT_EQ(line_->StatusNote(), "lost");
  Write(Reg::ModemControl, 0x0B);  // PTT while lost: no crash, no re-open
  Write(Reg::Data, 0x01);
  Pass(kBaudotAt45);
  EXPECT_EQ(line_->Opens(), 1);
  CloseLikeDriver();
  OpenLikeDriver(kDivisor45, kBaudot);
  EXPECT_EQ(line_->Opens(), 2);
  EXPECT_TRUE(line_->IsOpen());
  EXPECT_EQ(line_->StatusNote(), "");
}

TEST_F(UartRegisters, Out2GatesTheInterruptOutput) {
  struct Case {
    std::uint8_t mcr, ier;
    bool byteWaiting;
    bool raised;
  };
  constexpr Case kCases[] = {
      {0x0B, 0x01, true, true},  {0x08, 0x01, true, true},   {0x03, 0x01, true, false},
      {0x0B, 0x00, true, false}, {0x0B, 0x01, false, false}, {0x00, 0x01, true, false},
  };
  for (const Case& c : kCases) {
    Attach(std::make_unique<TestLine>());
    Program(kDivisor45, kAscii);
    Write(Reg::ModemControl, 0x0B);
    if (c.byteWaiting) line_->Feed("x");
    Pass(0);
    Write(Reg::InterruptEnable, c.ier);
    Write(Reg::ModemControl, c.mcr);
    EXPECT_EQ(uart_->IrqRaised(), c.raised) << int{c.mcr} << " " << int{c.ier};
  }
}

TEST_F(UartRegisters, ReadingTheByteLowersTheInterrupt) {
  OpenLikeDriver(kDivisor45, kAscii);
  line_->Feed("x");
  Pass(0);
  ASSERT_TRUE(uart_->IrqRaised());
  EXPECT_EQ(Read(Reg::Data), 'x');
  EXPECT_FALSE(uart_->IrqRaised());
}

TEST_F(UartRegisters, InterruptIdentification) {
  struct Case {
    std::uint8_t ier;
    bool byteWaiting;
    std::uint8_t first, second;  // two reads in a row
  };
  constexpr Case kCases[] = {
      {0x00, true, Iir::kNonePending, Iir::kNonePending},
      {0x01, true, Iir::kReceivedData, Iir::kReceivedData},
      {0x01, false, Iir::kNonePending, Iir::kNonePending},
      // The transmitter-empty interrupt is cleared by reading the identification.
      {0x02, false, Iir::kHoldingEmpty, Iir::kNonePending},
      {0x03, true, Iir::kReceivedData, Iir::kReceivedData},
      {0x0F, false, Iir::kHoldingEmpty, Iir::kNonePending},
  };
  for (const Case& c : kCases) {
    Attach(std::make_unique<TestLine>());
    Program(kDivisor45, kAscii);
    Write(Reg::ModemControl, 0x09);
    if (c.byteWaiting) line_->Feed("x");
    Pass(0);
    Write(Reg::InterruptEnable, c.ier);
    EXPECT_EQ(Read(Reg::InterruptId), c.first) << int{c.ier};
    EXPECT_EQ(Read(Reg::InterruptId), c.second) << int{c.ier};
  }
}

TEST_F(UartRegisters, TransmitterEmptyInterruptReturnsWhenTheHoldingRegisterEmpties) {
  Program(kDivisor45, kBaudot);
  Write(Reg::ModemControl, 0x09);
  Write(Reg::InterruptEnable, Ier::kHoldingEmpty);
  Read(Reg::InterruptId);
  Write(Reg::Data, 0x01);  // straight into the shift register: the holding register is empty
  EXPECT_EQ(Read(Reg::InterruptId), Iir::kHoldingEmpty);
  Write(Reg::Data, 0x02);  // waits behind the first
  EXPECT_EQ(Read(Reg::InterruptId), Iir::kNonePending);
  EXPECT_FALSE(uart_->IrqRaised());
  Pass(kBaudotAt45);
  EXPECT_TRUE(uart_->IrqRaised());
  EXPECT_EQ(Read(Reg::InterruptId), Iir::kHoldingEmpty);
}

TEST_F(UartRegisters, AUartThatGoesTakesItselfOffThePc) {
  OpenLikeDriver(kDivisor45, kAscii);
  uart_.reset();
  line_ = nullptr;
  EXPECT_EQ(pc_.In(kBase + 5), 0xFF) << "its ports are no longer mapped";
  pc_.CatchUp();  // and it is no longer caught up
}

TEST_F(UartRegisters, ScratchOffsetAndReadOnlyRegisters) {
  EXPECT_EQ(uart_->ReadPort(7), 0xFF);  // the 8250 has no scratch register
  uart_->WritePort(7, 0x55);
  EXPECT_EQ(uart_->ReadPort(7), 0xFF);
  Write(Reg::LineStatus, 0x00);
  EXPECT_TRUE(HoldingEmpty());
}

TEST_F(UartRegisters, ModemStatusFollowsTheLineWithDeltas) {
  OpenLikeDriver(kDivisor45, kAscii);
  using Msr = Uart8250::Msr;
  EXPECT_EQ(Read(Reg::ModemStatus), 0x00);
  line_->SetInputs({.cts = true, .dsr = true, .ri = true, .dcd = false});
  EXPECT_EQ(Read(Reg::ModemStatus),
            Msr::kCts | Msr::kDsr | Msr::kRi | Msr::kDeltaCts | Msr::kDeltaDsr);
  line_->SetInputs({.cts = true, .dsr = true, .ri = false, .dcd = true});
  EXPECT_EQ(Read(Reg::ModemStatus),
            Msr::kCts | Msr::kDsr | Msr::kDcd | Msr::kTrailingRi | Msr::kDeltaDcd);
  EXPECT_EQ(Read(Reg::ModemStatus), Msr::kCts | Msr::kDsr | Msr::kDcd);
}

// DCD on and off again between two reads of MSR (a signal the modem heard for a moment):
// the delta bit stays until MSR is read.
TEST_F(UartRegisters, AModemInputThatChangesBetweenReadsLeavesItsDelta) {
  OpenLikeDriver(kDivisor45, kAscii);
  using Msr = Uart8250::Msr;
  EXPECT_EQ(Read(Reg::ModemStatus), 0x00);
  line_->SetInputs({.dcd = true});
  Pass(1000);
  line_->SetInputs({});
  Pass(1000);
  EXPECT_EQ(Read(Reg::ModemStatus), Msr::kDeltaDcd);
  EXPECT_EQ(Read(Reg::ModemStatus), 0x00) << "reading clears the deltas";
}

// One priority list gives the identification and the IRQ line: received data before the
// holding register, the modem status last; each clears when its cause is dealt with.
TEST_F(UartRegisters, InterruptsComeInTheChipsPriority) {
  OpenLikeDriver(kDivisor45, kAscii);
  Write(Reg::InterruptEnable, Ier::kReceivedData | Ier::kHoldingEmpty | Ier::kModemStatus);
  line_->SetInputs({.cts = true});
  line_->Feed("a");
  Pass(0);
  EXPECT_TRUE(uart_->IrqRaised());
  EXPECT_EQ(Read(Reg::InterruptId), Iir::kReceivedData);
  EXPECT_EQ(Read(Reg::Data), 'a');
  EXPECT_EQ(Read(Reg::InterruptId), Iir::kHoldingEmpty);
  EXPECT_TRUE(uart_->IrqRaised()) << "the modem status is still pending";
  EXPECT_EQ(Read(Reg::InterruptId), Iir::kModemStatus);
  Read(Reg::ModemStatus);
  EXPECT_EQ(Read(Reg::InterruptId), Iir::kNonePending);
  EXPECT_FALSE(uart_->IrqRaised());
}

// A serial device's inputs cost a system call to read: they are read only where the program
// can see them, when MSR is read and in catch-ups while the modem-status interrupt is enabled.
TEST_F(UartRegisters, InputsThatCostASystemCallAreNotReadAtEveryCatchUp) {
  line_->SetInputsCostly(true);
  OpenLikeDriver(kDivisor45, kAscii);
  const int atOpen = line_->InputReads();
  for (int i = 0; i < 10; ++i) Pass(1000);
  EXPECT_EQ(line_->InputReads(), atOpen);
  Read(Reg::ModemStatus);
  EXPECT_EQ(line_->InputReads(), atOpen + 1);
  Write(Reg::InterruptEnable, Ier::kReceivedData | Ier::kModemStatus);
  const int enabled = line_->InputReads();
  Pass(1000);
  EXPECT_EQ(line_->InputReads(), enabled + 1);
}

// Whether its inputs cost a system call to read or nothing, a line gives the program the same
// MSR and the same modem-status interrupts.
class ModemInputsOfEitherLine : public UartFixture, public ::testing::WithParamInterface<bool> {
 protected:
  ModemInputsOfEitherLine() { line_->SetInputsCostly(GetParam()); }
};

TEST_P(ModemInputsOfEitherLine, MsrShowsWhatChangedSinceItWasLastRead) {
  using Msr = Uart8250::Msr;
  OpenLikeDriver(kDivisor45, kAscii);
  EXPECT_EQ(Read(Reg::ModemStatus), 0x00);
  line_->SetInputs({.cts = true, .dcd = true});
  Pass(1000);
  Pass(1000);
  EXPECT_EQ(Read(Reg::ModemStatus), Msr::kCts | Msr::kDcd | Msr::kDeltaCts | Msr::kDeltaDcd);
  EXPECT_EQ(Read(Reg::ModemStatus), Msr::kCts | Msr::kDcd);
}

TEST_P(ModemInputsOfEitherLine, AChangeRaisesTheEnabledInterruptAtTheNextCatchUp) {
  using Msr = Uart8250::Msr;
  OpenLikeDriver(kDivisor45, kAscii);
  Write(Reg::InterruptEnable, Ier::kReceivedData | Ier::kModemStatus);
  Pass(1000);
  EXPECT_FALSE(uart_->IrqRaised());
  line_->SetInputs({.dsr = true});
  Pass(1000);
  EXPECT_TRUE(uart_->IrqRaised());
  EXPECT_EQ(Read(Reg::InterruptId), Iir::kModemStatus);
  EXPECT_EQ(Read(Reg::ModemStatus), Msr::kDsr | Msr::kDeltaDsr);
  EXPECT_FALSE(uart_->IrqRaised());
}

TEST_P(ModemInputsOfEitherLine, AChangeWhileTheInterruptWasOffRaisesItOnceEnabled) {
  OpenLikeDriver(kDivisor45, kAscii);
  line_->SetInputs({.dcd = true});
  Pass(1000);
  EXPECT_FALSE(uart_->IrqRaised());
  Write(Reg::InterruptEnable, Ier::kReceivedData | Ier::kModemStatus);
  EXPECT_TRUE(uart_->IrqRaised());
  EXPECT_EQ(Read(Reg::InterruptId), Iir::kModemStatus);
}

INSTANTIATE_TEST_SUITE_P(Lines, ModemInputsOfEitherLine, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& line) {
                           return std::string(line.param ? "CostlyInputs" : "FreeInputs");
                         });

// The whole path on the PC: the UART raises IRQ 4, the 8259 passes it, the handler installed
// at vector 0x0C takes the byte and ends the interrupt.
TEST_F(UartRegisters, ReceivedBytesReachTheHandlerThroughThePc) {
  std::vector<std::uint8_t> taken;
  pc_.SetVector(0x0C, [&] {
    taken.push_back(pc_.In(kBase));
    pc_.Out(Pic8259::kCommandPort, Pic8259::kEndOfInterrupt);
  });
  pc_.Out(Pic8259::kMaskPort, pc_.In(Pic8259::kMaskPort) & 0xEF);
  for (const auto& [reg, value] :
       {std::pair{3, 0x80}, {1, 0x0A}, {0, 0x00}, {3, 0x04}, {4, 0x0B}, {1, 0x01}}) {
    pc_.Out(static_cast<std::uint16_t>(kBase + reg), static_cast<std::uint8_t>(value));
  }
  line_->Feed(std::string{"\x01\x1F\x10", 3});
  pc_.CatchUp();
  EXPECT_EQ(taken, (std::vector<std::uint8_t>{0x01}));
  clock_.Advance(kBaudotAt45 - 1);
  pc_.CatchUp();
  EXPECT_EQ(taken.size(), 1u);  // no faster than the character rate
  clock_.Advance(1);
  pc_.CatchUp();
  clock_.Advance(kBaudotAt45);
  pc_.CatchUp();
  EXPECT_EQ(taken, (std::vector<std::uint8_t>{0x01, 0x1F, 0x10}));
}

}  // namespace
}  // namespace stentor
