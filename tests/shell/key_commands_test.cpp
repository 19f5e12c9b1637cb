#include "shell/key_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/program_fixture.h"

namespace stentor {
namespace {

using KeyCommandsTest = ProgramTest;

// The divisor and line control the UART was last programmed with.
struct Programmed {
  std::uint16_t divisor;
  std::uint8_t lineControl;
};

class LineTest : public ProgramTest {
 protected:
  Programmed LastProgramming() {
    Programmed p{0, 0};
    std::uint8_t lcr = 0;
    for (const UartAccess& a : com1_.Accesses()) {
      if (a.kind != UartAccess::Kind::Write) continue;
      if (a.offset == 3) {
        lcr = a.value;
        if ((lcr & 0x80) == 0) p.lineControl = lcr;
      } else if ((lcr & 0x80) && a.offset == 0) {
        p.divisor = static_cast<std::uint16_t>((p.divisor & 0xFF00) | a.value);
      } else if ((lcr & 0x80) && a.offset == 1) {
        p.divisor = static_cast<std::uint16_t>((p.divisor & 0x00FF) | a.value << 8);
      }
    }
    return p;
  }
};

TEST_F(KeyCommandsTest, EveryKeyMakesTheTransmitWindowActiveFirst) {
  Start();
  const BiosKey keys[] = {{'a', 0x1E}, {0, 0x3D}, {0, 0x53}, {0, 0x47}, {0, 0x85}, {0x1B, 0x01}};
  for (const BiosKey& key : keys) {
    program_->ConsoleKit().FocusWindow(program_->Layout().Windows().RxWindow);
    Key(key.character, key.scan);
    RunKeys();
    EXPECT_EQ(program_->ConsoleKit().ActiveWindow(), program_->Layout().Windows().TxWindow)
        << int{key.character} << "/" << int{key.scan};
  }
}

TEST_F(KeyCommandsTest, F10SendsTheQueueThenUnkeysDroppingTheRestAndBlankingTheWindow) {
  Start();
  Type("RY");
  RunKeys();
  TakeSent();
  EXPECT_EQ(Row(21, 2, 2), "RY");
  Extended(scan::kF10);
  RunKeys();
  EXPECT_EQ(com1_.Written(4), 0x0B) << "keyed";
  const std::vector<std::uint8_t> sent = PassUntilSent(4);
  // The shift from start-up (RUS) as the key-up preamble, LTRS R, Y, then the idle LTRS code.
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(sent.begin(), sent.begin() + 4),
            (std::vector<std::uint8_t>{0, 31, 10, 21}));
  Type("EE");
  Extended(scan::kF10);
  const Micros before = clock_.Monotonic();
  while (pc_.Keyboard().Available()) Pass();
  EXPECT_GE(clock_.Monotonic() - before, 500'000) << "waits 500 ms before unkeying";
  EXPECT_FALSE(program_->Transmit().TxState().PttOn);
  EXPECT_EQ(com1_.Written(4), 0x09) << "unkeyed";
  EXPECT_TRUE(program_->Transmit().TxState().TxBuffer.Empty());
  EXPECT_EQ(Row(21, 2, 4), "    ");
  TakeSent();
  Pass();
  EXPECT_TRUE(TakeSent().empty()) << "nothing is sent unkeyed, not even the idle code";
}

TEST_F(KeyCommandsTest, DelWhileKeyedEmptiesTheQueueAndTheLineCarriesTheIdleCode) {
  Start();
  program_->Transmit().TxState().TxShift = kFigs;
  Extended(scan::kF10);
  RunKeys();
  Type("ABC");
  Extended(scan::kDel);
  while (pc_.Keyboard().Available()) program_->MainLoopPass();
  EXPECT_TRUE(program_->Transmit().TxState().TxBuffer.Empty());
  EXPECT_EQ(Row(21, 2, 3), "   ");
  EXPECT_TRUE(program_->Transmit().TxState().PttOn);
  TakeSent();
  Pass();
  // A went out before Del came, and moved the far end to letters.
  EXPECT_EQ(TakeSent(), std::vector<std::uint8_t>{kLtrs});
}

TEST_F(LineTest, F4SwitchesFramingAndTheWordOnRowOne) {
  Start();
  Extended(scan::kF4);
  RunKeys();
  EXPECT_EQ(LastProgramming().lineControl, 0x03);
  EXPECT_EQ(LastProgramming().divisor, 2560);
  EXPECT_EQ(Row(1, 41, 5), "BAUDO");
  EXPECT_TRUE(program_->Receiver().AsciiMode);
  Extended(scan::kF4);
  RunKeys();
  EXPECT_EQ(LastProgramming().lineControl, 0x04);
  EXPECT_EQ(LastProgramming().divisor, 2560);
  EXPECT_EQ(Row(1, 41, 5), "ASCII");
  EXPECT_FALSE(program_->Receiver().AsciiMode);
}

TEST_F(LineTest, SpeedKeysSetDivisorBaudotFramingAndRowTwo) {
  Start();
  struct Case {
    std::uint8_t scan;
    std::uint16_t divisor;
    std::string_view text;
  };
  const Case cases[] = {
      {0x5F, 2304, "COM1: 50 BAUD "}, {0x60, 1536, "COM1: 75 BAUD "},
      {0x61, 1152, "COM1:100 BAUD "}, {0x62, 384, "COM1:300 BAUD "},
      {0x63, 96, "COM1:1200 BAUD"},   {0x5E, 2560, "COM1: 45 BAUD "},
  };
  for (const Case& c : cases) {
    Extended(c.scan);
    RunKeys();
    EXPECT_EQ(LastProgramming().divisor, c.divisor) << c.text;
    EXPECT_EQ(LastProgramming().lineControl, 0x04) << c.text;
    EXPECT_EQ(Row(2, 45, 14), c.text);
    EXPECT_EQ(pc_.Video().Attr(2, 45), 0x02);
  }
}

// The framing, the receiver, the transmitter and row 1 agree after every format and speed
// key: a speed key gives Baudot, whatever the format was.
TEST_F(LineTest, SpeedKeyInAsciiModeGoesBackToBaudotEverywhere) {
  Start();
  Extended(scan::kF4);
  RunKeys();
  EXPECT_EQ(LastProgramming().lineControl, 0x03);
  EXPECT_TRUE(program_->Receiver().AsciiMode);
  EXPECT_TRUE(program_->Transmit().TxState().AsciiMode);
  EXPECT_EQ(Row(1, 41, 5), "BAUDO");
  Extended(0x62);  // Ctrl-F5
  RunKeys();
  EXPECT_EQ(LastProgramming().lineControl, 0x04);
  EXPECT_EQ(LastProgramming().divisor, 384);
  EXPECT_FALSE(program_->Receiver().AsciiMode);
  EXPECT_FALSE(program_->Transmit().TxState().AsciiMode);
  EXPECT_EQ(Row(1, 41, 5), "ASCII");
}

// A reopen while keyed keys the line again (RTS up) and the queue goes on after the shift
// code; the next F10 unkeys.
TEST_F(KeyCommandsTest, ReopeningWhileKeyedKeepsTheLineKeyed) {
  Start();
  for (std::uint8_t reopen : {scan::kF4, std::uint8_t{0x5F}}) {
    Extended(scan::kF10);
    Extended(reopen);
    RunKeys();
    EXPECT_EQ(com1_.Written(4), 0x0B) << int{reopen};
    EXPECT_TRUE(program_->Transmit().TxState().PttOn);
    Extended(scan::kF10);  // runs the unkeying steps
    RunKeys();
    EXPECT_FALSE(program_->Transmit().TxState().PttOn);
    EXPECT_EQ(com1_.Written(4), 0x09) << int{reopen};
  }
}

// A line the platform notes as gone ("lost", "absent", ...) carries nothing: the queue waits
// and the on-line window shows nothing sent. A framing note ("8N2!") still carries.
TEST_F(KeyCommandsTest, ALineNotedGoneCarriesNothingAndTheQueueWaits) {
  std::string note = "lost";
  pc_.SetBiosWord(0, 0x3F8);
  program_.emplace(pc_, [&](int) { return note; });
  program_->StartUp();
  Type("RY");
  Extended(scan::kF10);
  RunKeys();
  for (int pass = 0; pass < 50; ++pass) Pass();
  EXPECT_TRUE(TakeSent().empty());
  EXPECT_EQ(program_->Transmit().TxState().TxBuffer, CountedString("RY"));
  EXPECT_EQ(Row(17, 2, 2), "  ");
  note = "8N2!";
  const std::vector<std::uint8_t> sent = PassUntilSent(4);
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(sent.begin(), sent.begin() + 4),
            (std::vector<std::uint8_t>{0, 31, 10, 21}));
  EXPECT_EQ(Row(17, 2, 2), "RY");
}

TEST_F(KeyCommandsTest, ReopeningUnkeyedLeavesRtsOff) {
  Start();
  for (std::uint8_t reopen : {scan::kF4, std::uint8_t{0x5F}}) {
    Extended(reopen);
    RunKeys();
    EXPECT_EQ(com1_.Written(4), 0x09) << int{reopen};
  }
}

TEST_F(KeyCommandsTest, ReopenEmptiesTheRing) {
  Start();
  com1_.Receive(20);
  pc_.CatchUp();
  ASSERT_TRUE(program_->Serial().RxAvailable());
  Extended(0x5E);
  program_->MainLoopPass();  // the byte is shown first in this pass, so queue two
  com1_.Receive(20);
  pc_.CatchUp();
  com1_.Receive(5);
  pc_.CatchUp();
  Extended(0x5E);
  while (pc_.Keyboard().Available()) program_->MainLoopPass();
  EXPECT_FALSE(program_->Serial().RxAvailable());
}

TEST_F(KeyCommandsTest, F3TogglesTheCyrillicShiftOnly) {
  Start();
  Extended(scan::kF3);
  RunKeys();
  EXPECT_TRUE(program_->Receiver().RusEnabled);
  Extended(scan::kF3);
  RunKeys();
  EXPECT_FALSE(program_->Receiver().RusEnabled);
}

TEST_F(KeyCommandsTest, AltUTogglesUnshiftOnSpaceAndRowOneShowsIt) {
  Start();
  EXPECT_FALSE(program_->Receiver().unshiftOnSpace) << "off unless [rtty] says so";
  const std::string before = Row(1, 1, 80);
  EXPECT_EQ(Row(1, 23, 4), "    ");
  Extended(scan::kAltU);
  RunKeys();
  EXPECT_TRUE(program_->Receiver().unshiftOnSpace);
  EXPECT_EQ(Row(1, 23, 4), "USOS");
  std::string shown = Row(1, 1, 80);
  shown.replace(22, 4, "    ");
  EXPECT_EQ(shown, before) << "no other label moves";
  Extended(scan::kAltU);
  RunKeys();
  EXPECT_FALSE(program_->Receiver().unshiftOnSpace);
  EXPECT_EQ(Row(1, 1, 80), before);
}

class UnshiftFromTheFileTest : public ProgramTest {
 protected:
  UnshiftFromTheFileTest() : ProgramTest(std::string(kTestIni) + "[rtty]\r\nunshift=on\r\n") {}
};

TEST_F(UnshiftFromTheFileTest, TheRttySectionSwitchesItOnAtStartUp) {
  Start();
  EXPECT_TRUE(program_->Receiver().unshiftOnSpace);
  EXPECT_EQ(Row(1, 23, 4), "USOS");
}

struct CallEntryCase {
  const char* name;
  std::uint8_t fKey;
  std::vector<BiosKey> keys;
  std::string_view expected;
};

class CallEntryTest : public ProgramTest, public ::testing::WithParamInterface<CallEntryCase> {};

TEST_P(CallEntryTest, EditsTheCallAndShowsItOnRowTwo) {
  const CallEntryCase& c = GetParam();
  Start();
  Extended(c.fKey);
  for (const BiosKey& key : c.keys) Key(key.character, key.scan);
  RunKeys();
  const bool dx = c.fKey == scan::kF1;
  EXPECT_EQ((dx ? State().DxCall : State().MyCall).View(), c.expected);
  const int column = dx ? 13 : 70;
  const int width = dx ? 21 : 11;
  std::string shown(c.expected);
  shown.resize(static_cast<std::size_t>(width), ' ');
  EXPECT_EQ(Row(2, column, width), shown);
  EXPECT_EQ(pc_.Video().Attr(2, column), 0x0C);
  EXPECT_EQ(program_->ConsoleKit().ActiveWindow(), program_->Layout().Windows().RxWindow);
  EXPECT_EQ(Row(11, 21, 5), "     ") << "RxWindow covers the call window again";
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CallEntryTest,
    ::testing::Values(
        CallEntryCase{"EscKeepsAndShows", scan::kF1, {{0x1B, 0x01}}, "QZ1ABC"},
        CallEntryCase{"LetterReplaces", scan::kF1, {{'k', 0x25}, {'1', 0x02}, {0x0D, 0x1C}}, "k1"},
        CallEntryCase{"EmptiedField",
                      scan::kF1,
                      {{0, 0x47},
                       {0, 0x53},
                       {0, 0x53},
                       {0, 0x53},
                       {0, 0x53},
                       {0, 0x53},
                       {0, 0x53},
                       {0x0D, 0x1C}},
                      ""},
        CallEntryCase{
            "EditKeyKeeps", scan::kF1, {{0x08, 0x0E}, {'X', 0x2D}, {0x0D, 0x1C}}, "QZ1ABX"},
        CallEntryCase{
            "MyCall", scan::kF2, {{'Q', 0x10}, {'Z', 0x2C}, {'9', 0x0A}, {0x0D, 0x1C}}, "QZ9"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(KeyCommandsTest, LongCallsStayInsideTheirFields) {
  Start();
  Extended(scan::kF1);
  Type(std::string(27, 'W'));
  Key(0x0D);
  RunKeys();
  EXPECT_EQ(Row(2, 13, 21), std::string(21, 'W'));
  EXPECT_EQ(Row(2, 34, 2), "  ") << "the clock field is not overwritten";
  Extended(scan::kF2);
  Type(std::string(25, 'M'));
  Key(0x0D);
  RunKeys();
  EXPECT_EQ(Row(2, 70, 11), std::string(11, 'M'));
  EXPECT_EQ(Row(3, 1, 1), "\xD5") << "nothing runs past row 2";
}

}  // namespace
}  // namespace stentor
