// Keys and macros, end to end: what the program sends on COM1 (a pty played as the terminal
// unit) for Alt-F1 and F10, what the port's tty holds after the speed and format keys, and
// call entry with F1 as a user types it.

#include <gtest/gtest.h>

#include <string>

#include "baudot_codes.h"
#include "example_config.h"
#include "pc_attribute.h"
#include "program_on_line.h"
#include "stentor_binary.h"
#include "tty_framing.h"

namespace stentor::e2e {
namespace {

using baudot::kLtrs;

// The example configuration's Alt-F1 with its calls filled in (@MYCALL is QZ7XT).
constexpr std::u32string_view kCq = U"CQ CQ CQ DE QZ7XT QZ7XT QZ7XT PSE K";
const std::string kCqText(kCq.begin(), kCq.end());
constexpr int kClockRow = 2;
constexpr int kClockCol = 34;

// The bytes of the CQ call as the program sends it from start-up: its transmit shift starts
// at RUS, which F10 sends first; so the first Latin letter goes out after LTRS; the queued
// line end as CR LF.
std::string CqBytes() {
  baudot::Sender program(baudot::kRus);
  return std::string(1, static_cast<char>(baudot::kRus)) +
         program.AsProgram(std::u32string(kCq) + U"\r\n");
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

class KeyCommandTest : public ::testing::Test {
 protected:
  KeyCommandTest() : run_(kStentorBinary, ReadBytes(kExampleIni)), s_(run_.Session()) {}

  const std::string& Line() { return run_.Line().Received(); }
  std::string Clock() { return s_.Text(kClockRow, kClockCol, 8); }
  // The clock has moved on twice: at least a second of main-loop passes.
  bool ASecondPassed() {
    for (int tick = 0; tick < 2; ++tick) {
      const std::string before = Clock();
      if (!s_.WaitUntil([&] { return Clock() != before; })) return false;
    }
    return true;
  }
  bool TransmitWindowBlank() {
    for (int row = 21; row <= 23; ++row) {
      if (s_.Text(row, 2, 78) != std::string(78, ' ')) return false;
    }
    return true;
  }
  void QueueCq() {
    s_.Send(keys::F(1, keys::kAlt));
    ASSERT_TRUE(s_.WaitForText(21, kCqText)) << s_.Dump();
    EXPECT_EQ(s_.Text(21, 2, 36), kCqText + " ") << "the transmit window shows the macro";
  }

  ProgramOnLine run_;
  PtySession& s_;
};

TEST_F(KeyCommandTest, CqMacroGoesOutAsBaudotThenTheIdleCodeUntilF10) {
  ASSERT_TRUE(run_.FirstScreen()) << s_.Dump();
  QueueCq();
  // 1200 baud keeps the test short; the bytes are the same at every speed.
  s_.Send(keys::F(6, keys::kCtrl));
  ASSERT_TRUE(s_.WaitForText(2, "COM1:1200")) << s_.Dump();
  ASSERT_TRUE(run_.Barrier());
  run_.Line().Drain();
  EXPECT_EQ(Line(), "") << "nothing on the line before F10";

  const std::string expected = CqBytes();
  EXPECT_EQ(expected.substr(0, 5), Bytes({baudot::kRus, kLtrs, 14, 23, 4}))
      << "the shift preamble, LTRS C Q space";
  EXPECT_EQ(expected.substr(expected.size() - 3), Bytes({15, 8, 2})) << "K CR LF";
  s_.Send(keys::F(10));
  constexpr std::size_t kIdle = 5;
  ASSERT_TRUE(s_.WaitUntil([&] { return Line().size() >= expected.size() + kIdle; })) << s_.Dump();
  EXPECT_EQ(Line().substr(0, expected.size()), expected);
  EXPECT_EQ(Line().substr(expected.size()), std::string(Line().size() - expected.size(), kLtrs))
      << "then the idle code, LTRS after Latin text";
  EXPECT_TRUE(s_.WaitForText(17, kCqText)) << s_.Dump();
  EXPECT_EQ(PcAttribute(s_.CellAt(17, 2)), 0x0C);

  s_.Send(keys::F(10));
  ASSERT_TRUE(s_.WaitUntil([&] { return TransmitWindowBlank(); })) << s_.Dump();
  const std::size_t sent = Line().size();
  ASSERT_TRUE(ASecondPassed());
  run_.Line().Drain();
  EXPECT_EQ(Line().size(), sent) << "nothing after unkeying";
  EXPECT_EQ(Line().substr(expected.size()), std::string(sent - expected.size(), kLtrs));
}

// At 45 baud, F10 in the middle of the macro: the bytes stop after at most the character
// on its way, the rest is dropped, and the on-line window shows what went out.
TEST_F(KeyCommandTest, F10StopsTheMacroAfterTheCharacterOnItsWay) {
  ASSERT_TRUE(run_.FirstScreen()) << s_.Dump();
  QueueCq();
  s_.Send(keys::F(10));
  const std::string expected = CqBytes();
  constexpr std::size_t kBeforeStop = 7;  // RUS, LTRS C Q space C Q
  ASSERT_TRUE(s_.WaitUntil([&] { return Line().size() >= kBeforeStop; })) << s_.Dump();
  ASSERT_TRUE(s_.WaitUntil([&] { return s_.Text(17, 2, 5) == "CQ CQ"; })) << s_.Dump();
  run_.Line().Drain();
  const std::size_t atStop = Line().size();
  s_.Send(keys::F(10));
  ASSERT_TRUE(s_.WaitUntil([&] { return TransmitWindowBlank(); })) << s_.Dump();
  ASSERT_TRUE(ASecondPassed());
  run_.Line().Drain();
  // The character on its way is at most a shift and a code, with one more byte already in
  // the UART; one character more when F10 takes longer than a character time to reach the
  // program on a loaded machine.
  constexpr std::size_t kInFlight = 3 + 2;
  EXPECT_LE(Line().size(), atStop + kInFlight) << "the bytes stop";
  EXPECT_EQ(Line(), expected.substr(0, Line().size())) << "what went out is the macro's start";
  const std::string online = s_.Text(17, 2, 36);
  const std::size_t shown = online.find_last_not_of(' ') + 1;
  EXPECT_GE(shown, 5u);
  EXPECT_LT(shown, kCqText.size()) << "the rest is not sent: " << online;
  EXPECT_EQ(online.substr(0, shown), kCqText.substr(0, shown));
}

// A pseudo-terminal keeps the rate and the stop setting the program sets but always holds
// 8 data bits, so Baudot framing (5 data bits, 1.5 stop bits: CS5 and CSTOPB) reads back as
// 8 data bits with CSTOPB, which row 2 notes after the port's name as "8N2!". A speed key
// always gives Baudot, and row 1 says so.
TEST_F(KeyCommandTest, SpeedAndFormatKeysSetThePortsTty) {
  ASSERT_TRUE(run_.FirstScreen()) << s_.Dump();
  struct Case {
    std::string key;  // nothing: as started
    unsigned speed;
    bool twoStopBits;
    std::string portField;
    std::string formatWord;  // after "F4-" on row 1: the format the next F4 selects
  };
  for (const Case& c : {
           Case{"", 45, true, "COM1: 45 8N2! ", "ASCII"},
           Case{keys::F(5, keys::kCtrl), 300, true, "COM1:300 8N2! ", "ASCII"},
           Case{keys::F(4), 300, false, "COM1:300 BAUD ", "BAUDO"},
           Case{keys::F(6, keys::kCtrl), 1200, true, "COM1:1200 8N2!", "ASCII"},
           Case{keys::F(4), 1200, false, "COM1:1200 BAUD", "BAUDO"},
           Case{keys::F(4), 1200, true, "COM1:1200 8N2!", "ASCII"},
           Case{keys::F(4), 1200, false, "COM1:1200 BAUD", "BAUDO"},
           Case{keys::F(1, keys::kCtrl), 45, true, "COM1: 45 8N2! ", "ASCII"},
       }) {
    SCOPED_TRACE(c.portField);
    s_.Send(c.key);
    std::optional<TtyFraming> framing;
    const auto holds = [&] {
      framing = ReadTtyFraming(run_.Line().MasterFd());
      return framing && framing->speed == c.speed && framing->twoStopBits == c.twoStopBits;
    };
    EXPECT_TRUE(s_.WaitUntil(holds)) << (framing ? framing->speed : 0) << " baud";
    ASSERT_TRUE(framing.has_value());
    EXPECT_EQ(framing->dataBits, 8) << "a pty holds 8 data bits whatever is set";
    EXPECT_FALSE(framing->parity);
    EXPECT_TRUE(s_.WaitUntil([&] { return s_.Text(2, 45, 14) == c.portField; })) << s_.Dump();
    EXPECT_TRUE(s_.WaitUntil([&] { return s_.Text(1, 41, 5) == c.formatWord; })) << s_.Dump();
  }
}

TEST_F(KeyCommandTest, F1TypedAsAUserWouldSetsTheCallOnRow2AndInTheNextMacro) {
  ASSERT_TRUE(run_.FirstScreen()) << s_.Dump();
  s_.Send(keys::F(1));
  ASSERT_TRUE(s_.WaitForText(11, "To Radio : QZ1ABC")) << s_.Dump();
  EXPECT_EQ(PcAttribute(s_.CellAt(11, 21)), 0x0E) << "the prompt in yellow on black";
  EXPECT_EQ(PcAttribute(s_.CellAt(11, 32)), 0x1F) << "the field in white on blue";
  s_.Send("QZ9XY");
  s_.Send(keys::kEnter);
  ASSERT_TRUE(s_.WaitUntil([&] { return s_.Text(2, 13, 11) == "QZ9XY      "; })) << s_.Dump();
  for (int col = 13; col < 18; ++col) EXPECT_EQ(PcAttribute(s_.CellAt(2, col)), 0x0C) << col;
  EXPECT_TRUE(s_.WaitUntil([&] { return s_.Text(11, 21, 11) == std::string(11, ' '); }))
      << "the receive window covers the call window again\n"
      << s_.Dump();
  s_.Send(keys::F(2, keys::kAlt));
  EXPECT_TRUE(s_.WaitForText(21, "QZ9XY DE QZ7XT")) << s_.Dump();
}

}  // namespace
}  // namespace stentor::e2e
