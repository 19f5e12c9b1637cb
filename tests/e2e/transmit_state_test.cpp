// What the operator sees is what the station does, end to end: the keyed line across speed
// and format keys, nothing shown as sent that did not leave, the queue's limits and editing,
// ASCII on the wire, the shift at key-up and the call editor's refusals. COM1 is a pty played
// as the terminal unit; bytes are read there exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "baudot_codes.h"
#include "example_config.h"
#include "pc_attribute.h"
#include "program_on_line.h"
#include "stentor_binary.h"
#include "tty_framing.h"

namespace stentor::e2e {
namespace {

using namespace std::chrono_literals;
using baudot::kFigs;
using baudot::kLtrs;
using baudot::kRus;

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

// Baudot bytes as a receiver that starts in letters prints them (Latin and figures only).
std::string Decoded(std::string_view bytes) {
  std::uint8_t shift = kLtrs;
  std::string text;
  for (const char byte : bytes) {
    const auto code = static_cast<std::uint8_t>(byte);
    if (code == kLtrs || code == kFigs || code == kRus) {
      shift = code;
    } else if (const auto c = baudot::Character(shift, code); c && *c < 0x80) {
      text.push_back(static_cast<char>(*c));
    }
  }
  return text;
}

class TransmitStateTest : public ::testing::Test {
 protected:
  TransmitStateTest() : run_(kStentorBinary, ReadBytes(kExampleIni)), s_(run_.Session()) {}

  const std::string& Line() { return run_.Line().Received(); }
  std::string Clock() { return s_.Text(2, 34, 8); }
  // The clock has moved on twice: at least a second of main-loop passes.
  bool ASecondPassed() {
    for (int tick = 0; tick < 2; ++tick) {
      const std::string before = Clock();
      if (!s_.WaitUntil([&] { return Clock() != before; })) return false;
    }
    return true;
  }
  bool LineAt(unsigned speed, bool twoStopBits) {
    return s_.WaitUntil([&] {
      const auto framing = ReadTtyFraming(run_.Line().MasterFd());
      return framing && framing->speed == speed && framing->twoStopBits == twoStopBits;
    });
  }
  // Waits for count more bytes on the line; the time they took.
  std::chrono::steady_clock::duration TimeBytes(std::size_t count) {
    const std::size_t from = Line().size();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(s_.WaitUntil([&] { return Line().size() >= from + count; })) << s_.Dump();
    return std::chrono::steady_clock::now() - start;
  }
  std::size_t Bells() const {
    const std::string& out = s_.RawOutput();
    return static_cast<std::size_t>(std::count(out.begin(), out.end(), '\a'));
  }

  ProgramOnLine run_;
  PtySession& s_;
};

// The speed key reopens the port; a keyed transmitter stays keyed and the queue goes on at
// the new rate: at 300 baud a 5-bit character (7.5 bits) takes 25 ms, at 45 baud 167 ms.
TEST_F(TransmitStateTest, ASpeedKeyWhileKeyedGoesOnSendingAtTheNewRateAndF10Unkeys) {
  ASSERT_TRUE(run_.FirstScreen()) << s_.Dump();
  s_.Send(keys::F(4, keys::kAlt));  // the RY test and the character check: over 100 characters
  ASSERT_TRUE(s_.WaitForText(21, "RYRYRY")) << s_.Dump();
  s_.Send(keys::F(10));
  ASSERT_TRUE(s_.WaitUntil([&] { return Line().size() >= 2; })) << s_.Dump();
  s_.Send(keys::F(5, keys::kCtrl));
  ASSERT_TRUE(LineAt(300, true));
  ASSERT_TRUE(s_.WaitForText(2, "COM1:300")) << s_.Dump();
  constexpr std::size_t kCount = 12;
  const auto took = TimeBytes(kCount);
  EXPECT_GE(took, (kCount - 1) * 25ms) << "no faster than 300 baud";
  EXPECT_LT(took, (kCount - 1) * 125ms) << "well below what 45 baud would take";

  const std::string text4 =
      "RYRYRYRYRYRYRYRYRYRYRYRYRYRY THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 1234567890 DE "
      "QZ7XT";
  ASSERT_TRUE(s_.WaitUntil([&] { return Decoded(Line()).size() >= text4.size() + 2; }))
      << s_.Dump();
  EXPECT_EQ(Decoded(Line()).substr(0, text4.size()), text4) << "nothing lost at the reopen";
  EXPECT_TRUE(s_.WaitForText(17, "67890 DE QZ7XT")) << s_.Dump();

  s_.Send(keys::F(10));
  ASSERT_TRUE(s_.WaitUntil([&] { return s_.Text(21, 2, 6) == "      "; })) << s_.Dump();
  run_.Line().Drain();
  const std::size_t sent = Line().size();
  ASSERT_TRUE(ASecondPassed());
  run_.Line().Drain();
  EXPECT_EQ(Line().size(), sent) << "the next F10 unkeys";
}

// Keyed or not, and the Cyrillic shift taken or not, show in the colours of the labels that
// name their keys; the texts stay as they are.
TEST_F(TransmitStateTest, TheLabelsOfF10AndF3ShowTheirState) {
  ASSERT_TRUE(run_.FirstScreen()) << s_.Dump();
  const auto attrs = [&](int column, int count) {
    std::vector<int> values;
    for (int c = column; c < column + count; ++c) values.push_back(PcAttribute(s_.CellAt(1, c)));
    return values;
  };
  const std::vector<int> unkeyed{0x70, 0x70, 0x70, 0x70, 0x74, 0x70, 0x70};
  const std::vector<int> keyed(7, 0x40);
  EXPECT_EQ(attrs(60, 7), unkeyed);
  EXPECT_EQ(attrs(30, 6), std::vector<int>(6, 0x70));
  s_.Send(keys::F(10));
  EXPECT_TRUE(s_.WaitUntil([&] { return attrs(60, 7) == keyed; })) << s_.Dump();
  s_.Send(keys::F(3));
  EXPECT_TRUE(s_.WaitUntil([&] { return attrs(30, 6) == std::vector<int>(6, 0x20); })) << s_.Dump();
  s_.Send(keys::F(5, keys::kCtrl));
  ASSERT_TRUE(s_.WaitForText(2, "COM1:300")) << s_.Dump();
  EXPECT_EQ(attrs(60, 7), keyed) << "still keyed after the reopen";
  s_.Send(keys::F(10));
  s_.Send(keys::F(3));
  EXPECT_TRUE(s_.WaitUntil([&] { return attrs(60, 7) == unkeyed; })) << s_.Dump();
  EXPECT_TRUE(s_.WaitUntil([&] { return attrs(30, 6) == std::vector<int>(6, 0x70); })) << s_.Dump();
  EXPECT_EQ(s_.Text(1, 30, 37), "F3-RUS  F4-ASCII    F9-LogOn  F10-PTT");
}

// After F4 a speed key gives Baudot everywhere: the framing, what is decoded and row 1.
TEST_F(TransmitStateTest, F4ThenASpeedKeyGivesBaudotFramingDecodingAndRow1) {
  ASSERT_TRUE(run_.FirstScreen()) << s_.Dump();
  s_.Send(keys::F(4));
  ASSERT_TRUE(s_.WaitForText(1, "F4-BAUDO")) << s_.Dump();
  ASSERT_TRUE(LineAt(45, false));
  s_.Send(keys::F(1, keys::kCtrl));
  ASSERT_TRUE(s_.WaitForText(1, "F4-ASCII")) << s_.Dump();
  ASSERT_TRUE(LineAt(45, true)) << "5 data bits and 1.5 stop bits read back as 8N2 on a pty";
  run_.Play("RYRY DE QZ1ABC\r");
  EXPECT_TRUE(s_.WaitForText(4, "RYRY DE QZ1ABC")) << s_.Dump();
}

// ASCII mode: each character as its own byte, a line end as CR LF; no shift codes, no
// preamble and no idle character (the line rests at mark).
TEST_F(TransmitStateTest, AsciiModePutsEachCharactersOwnByteOnTheWire) {
  ASSERT_TRUE(run_.FirstScreen()) << s_.Dump();
  s_.Send(keys::F(4));
  ASSERT_TRUE(s_.WaitForText(1, "F4-BAUDO")) << s_.Dump();
  ASSERT_TRUE(LineAt(45, false));
  s_.Send("Ee 73");
  s_.Send(keys::kEnter);
  s_.Send(keys::F(10));
  const std::string expected = "EE 73\r\n";
  ASSERT_TRUE(s_.WaitUntil([&] { return Line().size() >= expected.size(); })) << s_.Dump();
  ASSERT_TRUE(ASecondPassed());
  run_.Line().Drain();
  EXPECT_EQ(Line(), expected);
  EXPECT_TRUE(s_.WaitForText(17, "EE 73")) << s_.Dump();
}

// Text typed in Cyrillic before the first F10 reaches a receiver sitting in letters as
// Cyrillic: the key-up sends the shift first.
TEST_F(TransmitStateTest, KeyUpSendsTheShiftBeforeTheFirstCharacter) {
  ASSERT_TRUE(run_.FirstScreen()) << s_.Dump();
  s_.Send(keys::F(6, keys::kCtrl));
  ASSERT_TRUE(LineAt(1200, true));
  s_.Send("ДА");
  ASSERT_TRUE(s_.WaitForText(21, "ДА")) << s_.Dump();
  s_.Send(keys::F(10));
  ASSERT_TRUE(s_.WaitUntil([&] { return Line().size() >= 5; })) << s_.Dump();
  EXPECT_EQ(Line().substr(0, 5), Bytes({kRus, 9, 3, kRus, kRus}))
      << "the RUS preamble, Д А, then the idle RUS code";
}

TEST_F(TransmitStateTest, BackspaceTakesBackTheLastQueuedCharacter) {
  ASSERT_TRUE(run_.FirstScreen()) << s_.Dump();
  s_.Send(keys::F(6, keys::kCtrl));
  ASSERT_TRUE(LineAt(1200, true));
  s_.Send("RYE");
  s_.Send(keys::kBackspace);
  ASSERT_TRUE(s_.WaitUntil([&] { return s_.Text(21, 2, 4) == "RY  "; })) << s_.Dump();
  EXPECT_EQ(s_.Cursor(), (Position{21, 4}));
  s_.Send(keys::F(10));
  ASSERT_TRUE(s_.WaitUntil([&] { return Line().size() >= 5; })) << s_.Dump();
  EXPECT_EQ(Line().substr(0, 5), Bytes({kRus, kLtrs, 10, 21, kLtrs}))
      << "the preamble, LTRS R Y, then the idle LTRS: no E";
  EXPECT_TRUE(s_.WaitForText(17, "RY")) << s_.Dump();
  EXPECT_EQ(s_.Text(17, 2, 3), "RY ");
  EXPECT_EQ(PcAttribute(s_.CellAt(21, 2)), 0x08) << "what went out is dimmed";
  const std::size_t bells = Bells();
  s_.Send(keys::kBackspace);
  s_.Send("K");
  ASSERT_TRUE(s_.WaitUntil([&] { return s_.Text(21, 2, 4) == "RYK "; })) << s_.Dump();
  EXPECT_EQ(Bells(), bells) << "Backspace on an empty queue does nothing";
}

TEST_F(TransmitStateTest, AFullQueueRefusesWithTheMarkAndTheBell) {
  ASSERT_TRUE(run_.FirstScreen()) << s_.Dump();
  s_.Send(std::string(255, 'E'));
  // 255 characters fill three rows of 78 and 21 cells of a fourth; the window shows the last
  // three rows.
  ASSERT_TRUE(s_.WaitUntil([&] { return s_.Text(23, 2, 22) == std::string(21, 'E') + " "; }))
      << s_.Dump();
  const std::size_t bells = Bells();
  s_.Send("AB");
  ASSERT_TRUE(s_.WaitForText(23, std::string(21, 'E') + "■■")) << s_.Dump();
  EXPECT_TRUE(s_.WaitUntil([&] { return Bells() == bells + 2; })) << Bells() - bells;
  // What did fit goes out whole.
  s_.Send(keys::F(6, keys::kCtrl));
  ASSERT_TRUE(LineAt(1200, true));
  s_.Send(keys::F(10));
  ASSERT_TRUE(s_.WaitUntil([&] { return Line().size() >= 258; })) << s_.Dump();
  EXPECT_EQ(Line().substr(0, 258), Bytes({kRus, kLtrs}) + std::string(255, '\x01') + "\x1f");
}

// The call editor takes no character outside the code page: "€" comes from the terminal as
// the byte of an unmappable key, which neither enters the call nor, as the first key, wipes it.
TEST_F(TransmitStateTest, TheCallEditorRefusesCharactersOutsideTheCodePage) {
  ASSERT_TRUE(run_.FirstScreen()) << s_.Dump();
  s_.Send(keys::F(1));
  ASSERT_TRUE(s_.WaitForText(11, "To Radio : QZ1ABC")) << s_.Dump();
  s_.Send("€");
  s_.Send(keys::kEnd);
  s_.Send("€ä/P");
  s_.Send(keys::kEnter);
  ASSERT_TRUE(s_.WaitUntil([&] { return s_.Text(2, 13, 11) == "QZ1ABC/P   "; })) << s_.Dump();
  s_.Send(keys::F(2, keys::kAlt));
  EXPECT_TRUE(s_.WaitForText(21, "QZ1ABC/P DE QZ7XT ")) << s_.Dump();
}

// The Alt help row names the configured call where the macros put it.
TEST(AltHelpRowTest, NamesTheConfiguredCall) {
  PtyOptions options;
  options.kittyKeyboard = true;
  ProgramOnLine run(kStentorBinary, ReadBytes(kExampleIni), {{"mycall", "QZ9ZZ/P"}}, options);
  PtySession& s = run.Session();
  ASSERT_TRUE(run.FirstScreen()) << s.Dump();
  ASSERT_TRUE(s.WaitUntil([&] { return s.KittyFlags() != 0; })) << s.Dump();
  s.Send(keys::Kitty(keys::kKittyLeftAlt, keys::kAlt));
  EXPECT_TRUE(
      s.WaitForText(25, "  Alt-F1(CQ DE QZ9ZZ/P),-F2(DE QZ9ZZ/P),-F3(NAME QTH),-F4(ryryr)-F5"))
      << s.Dump();
}

// With the port absent (no device at COM1's path) nothing is taken from the queue and nothing
// shows in the on-line window: the text waits in the transmit window.
TEST(TransmitAbsentPortTest, NothingIsShownAsSent) {
  TempDir dir("stentor-absent");
  dir.WriteIni(WithValues(ReadBytes(kExampleIni), {{"com1", (dir / "no-such-tty").string()}}));
  PtySession s(StentorOptions(dir.Path()));
  ASSERT_TRUE(s.WaitForText(25, "F1-DXcall")) << s.Dump();
  ASSERT_TRUE(s.WaitUntil([&] { return s.Text(2, 45, 15) == "COM1: 45 absent"; })) << s.Dump();
  s.Send(keys::F(1, keys::kAlt));
  ASSERT_TRUE(s.WaitForText(21, "CQ CQ CQ DE QZ7XT")) << s.Dump();
  s.Send(keys::F(10));
  ASSERT_TRUE(s.WaitUntil([&] { return PcAttribute(s.CellAt(1, 60)) == 0x40; })) << s.Dump();
  const std::string clock = s.Text(2, 34, 8);
  ASSERT_TRUE(s.WaitUntil([&] { return s.Text(2, 34, 8) != clock; })) << s.Dump();
  EXPECT_EQ(s.Text(17, 2, 20), std::string(20, ' '));
  EXPECT_EQ(s.Text(21, 2, 17), "CQ CQ CQ DE QZ7XT");
  EXPECT_EQ(PcAttribute(s.CellAt(21, 2)), 0x0F) << "still queued";
}

}  // namespace
}  // namespace stentor::e2e
