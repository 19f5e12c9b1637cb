#include "teleprinter/transmitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "teleprinter/baudot_decode.h"
#include "teleprinter/baudot_lookup.h"
#include "teleprinter/line_rig.h"

namespace stentor {
namespace {

using Bytes = std::vector<std::uint8_t>;

class TransmitterTest : public testing::Test {
 protected:
  TransmitterTest() { tx_.TxState().PttOn = true; }

  void Type(std::string_view keys) {
    rig_.console.FocusWindow(rig_.windows.TxWindow);
    for (const char key : keys) tx_.AcceptTypedChar(static_cast<std::uint8_t>(key));
  }
  // Runs the pacing step until the buffer is empty; the number of steps that took a character.
  int PaceAll() {
    int steps = 0;
    while (!tx_.TxState().TxBuffer.Empty() && steps < 1000) steps += tx_.TxPace() ? 1 : 0;
    return steps;
  }

  LineRig rig_;
  Transmitter tx_{rig_.windows, rig_.console, rig_.serial, rig_.pc.DosServices()};
};

struct SendCase {
  const char* name;
  std::uint8_t shiftBefore;
  std::string typed;
  Bytes sent;
  std::uint8_t shiftAfter;
  std::string online;  // the first row of OnlineTxWindow afterwards
};

class TransmitSequence : public TransmitterTest, public testing::WithParamInterface<SendCase> {};

TEST_P(TransmitSequence, SendsTheCodesWithTheShiftsTheyNeed) {
  const SendCase& c = GetParam();
  tx_.TxState().TxShift = c.shiftBefore;
  Type(c.typed);
  EXPECT_EQ(rig_.RowText(LineRig::kTxTop), c.typed.substr(0, c.typed.find('\r')));
  EXPECT_EQ(PaceAll(), static_cast<int>(c.typed.size()));
  EXPECT_EQ(rig_.uart.Sent(), c.sent);
  EXPECT_EQ(tx_.TxState().TxShift, c.shiftAfter);
  EXPECT_EQ(rig_.RowText(LineRig::kOnlineTop), c.online);
}

INSTANTIATE_TEST_SUITE_P(
    Line, TransmitSequence,
    testing::Values(
        SendCase{"LetterFromStartUp", kRus, "a", {31, 3}, kLtrs, "A"},
        SendCase{"LetterInLetters", kLtrs, "a", {3}, kLtrs, "A"},
        SendCase{"CyrillicWithSpace",
                 kLtrs,
                 "\x84\x80 \x84\x80",
                 {0, 9, 3, 31, 4, 0, 9, 3},
                 kRus,
                 "\x84\x80 \x84\x80"},
        SendCase{"FiguresAndLetters", kLtrs, "73 DE", {27, 7, 1, 31, 4, 9, 1}, kLtrs, "73 DE"},
        SendCase{"CyrillicInFiguresShift", kRus, "\x98\x80", {27, 26, 0, 3}, kRus, "\x98\x80"},
        SendCase{"EnterInLetters", kLtrs, "\r", {8, 2}, kLtrs, ""},
        SendCase{"EnterInFigures", kFigs, "\r", {31, 8, 2}, kLtrs, ""},
        SendCase{"EnterInCyrillic", kRus, "\r", {31, 8, 2}, kLtrs, ""},
        SendCase{"AsteriskSendsNothing", kFigs, "*", {}, kFigs, "*"},
        SendCase{"SmallCyrillicSendsNothing", kLtrs, "\xA0", {}, kLtrs, "\xA0"}),
    [](const testing::TestParamInfo<SendCase>& param) { return param.param.name; });

class TransmitForEitherReceiver : public TransmitterTest,
                                  public testing::WithParamInterface<const char*> {};

TEST_P(TransmitForEitherReceiver, ReadsTheSameWhetherASpaceUnshiftsOrNot) {
  // Figures after a space go out after FIGS again, so what is sent prints right on a
  // receiver that returns to letters at a space and on one that does not.
  const std::string typed = GetParam();
  tx_.TxState().TxShift = kLtrs;
  Type(typed);
  PaceAll();
  for (const bool unshift : {false, true}) {
    BaudotReceiver receiver;
    receiver.unshiftOnSpace = unshift;
    std::string shown;
    for (const std::uint8_t code : rig_.uart.Sent()) {
      if (const std::uint8_t c = receiver.BaudotDecode(code); c != 0) shown += static_cast<char>(c);
    }
    EXPECT_EQ(shown, typed) << "unshift " << unshift;
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, TransmitForEitherReceiver,
                         testing::Values("UR 599 599 73", "NR 014 014", "QRV 14083 KHZ",
                                         "5 9 ? / 73 DE QZ7XT", "12 C, 3 EL AT 12 M"));

TEST_F(TransmitterTest, EnterStartsANewLineInBothWindows) {
  tx_.TxState().TxShift = kLtrs;
  Type("AB\rC");
  EXPECT_EQ(rig_.RowText(LineRig::kTxTop), "AB");
  EXPECT_EQ(rig_.RowText(LineRig::kTxTop + 1), "C");
  EXPECT_EQ(tx_.TxState().TxBuffer, CountedString("AB\rC"));
  PaceAll();
  EXPECT_EQ(rig_.RowText(LineRig::kOnlineTop), "AB");
  EXPECT_EQ(rig_.RowText(LineRig::kOnlineTop + 1), "C");
  EXPECT_EQ(rig_.uart.Sent(), (Bytes{3, 25, 8, 2, 14}));
}

TEST_F(TransmitterTest, OneCharacterPerPacingStep) {
  tx_.TxState().TxShift = kLtrs;
  Type("*EA");
  EXPECT_TRUE(tx_.TxPace());  // the asterisk uses up a step and sends nothing
  EXPECT_TRUE(rig_.uart.Sent().empty());
  EXPECT_EQ(tx_.TxState().TxBuffer, CountedString("EA"));
  EXPECT_TRUE(tx_.TxPace());
  EXPECT_EQ(rig_.uart.Sent(), Bytes{1});
  EXPECT_EQ(tx_.TxState().TxBuffer, CountedString("A"));
}

TEST_F(TransmitterTest, WaitsForTheHoldingRegister) {
  tx_.TxState().TxShift = kLtrs;
  Type("E");
  rig_.uart.HoldNow(1);
  EXPECT_FALSE(tx_.TxPace());
  EXPECT_TRUE(rig_.uart.Sent().empty());
  EXPECT_TRUE(tx_.TxPace());
  EXPECT_EQ(rig_.uart.Sent(), Bytes{1});
}

TEST_F(TransmitterTest, LaterBytesOfACharacterWaitInsideTheStep) {
  tx_.TxState().TxShift = kFigs;
  rig_.uart.HoldAfterWrite(3);
  Type("\r");
  EXPECT_TRUE(tx_.TxPace());
  EXPECT_EQ(rig_.uart.Sent(), (Bytes{31, 8, 2}));
}

TEST_F(TransmitterTest, RefusedKeysShowTheMarkWithABeepAndQueueNothing) {
  constexpr std::uint8_t kRefused[] = {0x09, 0x1B, '@', ';'};
  for (const std::uint8_t key : kRefused) tx_.AcceptTypedChar(key);
  EXPECT_EQ(rig_.RowText(LineRig::kTxTop), std::string(4, '\xFE'));
  EXPECT_EQ(rig_.Bells(), 4);
  EXPECT_TRUE(tx_.TxState().TxBuffer.Empty());
}

// The accepted keys, transcribed from the key table; every other byte but Enter is refused.
bool Accepted(int b) {
  return b == 0x20 || (b >= 0x27 && b <= 0x3A) || b == 0x3D || b == 0x3F ||
         (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x80 && b <= 0xAF) ||
         (b >= 0xE0 && b <= 0xF1);
}

TEST_F(TransmitterTest, EveryTypedByteIsEchoedAndQueuedOrRefused) {
  for (int b = 1; b < 256; ++b) {
    if (b == 0x0D || b == 0x08) continue;  // Enter and Backspace: below
    const auto key = static_cast<std::uint8_t>(b);
    tx_.TxState().TxBuffer.Clear();
    rig_.console.PlaceCursor(1, 1);
    tx_.AcceptTypedChar(key);
    const std::uint8_t shown = rig_.pc.Video().Char(LineRig::kTxTop, 2);
    if (Accepted(b)) {
      EXPECT_EQ(tx_.TxState().TxBuffer, CountedString(std::string(1, static_cast<char>(key)))) << b;
      EXPECT_EQ(shown, key) << b;
    } else {
      EXPECT_TRUE(tx_.TxState().TxBuffer.Empty()) << b;
      EXPECT_EQ(shown, RefusedMark) << b;
    }
  }
}

// A full queue refuses like a key the line cannot carry: the mark and the bell.
TEST_F(TransmitterTest, ACharacterAfterAFullQueueIsRefusedWithTheMark) {
  Type(std::string(254, 'E'));
  Type("A");
  EXPECT_EQ(rig_.Bells(), 0);
  for (const char key : {'B', '\r'}) {
    SCOPED_TRACE(int{key});
    Type(std::string(1, key));
    EXPECT_EQ(tx_.TxState().TxBuffer.Length(), 255u);
    EXPECT_EQ(tx_.TxState().TxBuffer.At(255), 'A');
  }
  EXPECT_EQ(rig_.Bells(), 2);
  // 255 characters fill three rows of 78 and 21 of the fourth; the window shows the last
  // three rows, the marks after the A.
  EXPECT_EQ(rig_.RowText(LineRig::kTxTop + 2), std::string(20, 'E') + "A\xFE\xFE");
}

TEST_F(TransmitterTest, NothingGoesOutUnkeyed) {
  tx_.TxState().PttOn = false;
  Type("AB");
  EXPECT_FALSE(tx_.TxPace());
  EXPECT_FALSE(tx_.SendIdle());
  EXPECT_TRUE(rig_.uart.Sent().empty());
  EXPECT_EQ(tx_.TxState().TxBuffer, CountedString("AB"));
  EXPECT_EQ(rig_.RowText(LineRig::kOnlineTop), "");
}

TEST_F(TransmitterTest, IdleCharacterIsTheShiftWheneverTheRegisterIsEmpty) {
  EXPECT_TRUE(tx_.SendIdle());  // from start-up the shift is RUS
  tx_.TxState().TxShift = kFigs;
  rig_.uart.HoldAfterWrite(2);
  int sent = 0;
  for (int pass = 0; pass < 7; ++pass) sent += tx_.SendIdle() ? 1 : 0;
  EXPECT_EQ(sent, 3);
  EXPECT_EQ(rig_.uart.Sent(), (Bytes{0, 27, 27, 27}));
  EXPECT_EQ(tx_.TxState().TxShift, kFigs);
}

TEST_F(TransmitterTest, NoIdleCharacterWhileTextIsQueued) {
  tx_.TxState().TxShift = kLtrs;
  Type("E");
  EXPECT_FALSE(tx_.SendIdle());
  EXPECT_TRUE(rig_.uart.Sent().empty());
}

// In ASCII mode every character goes out as its own byte, upper-cased as shown, a line end
// as CR LF, with no shift codes, no key-up preamble and no idle character.
TEST_F(TransmitterTest, AsciiModeSendsEachCharactersOwnByte) {
  rig_.serial.SerialClose();
  rig_.serial.SerialOpen(0, 0, 4, 3, 0);
  tx_.TxState().AsciiMode = true;
  tx_.KeyUp();
  Type("Ee 73*\x84\r");
  PaceAll();
  EXPECT_EQ(rig_.uart.Sent(), (Bytes{'E', 'E', ' ', '7', '3', '*', 0x84, 0x0D, 0x0A}));
  EXPECT_EQ(rig_.RowText(LineRig::kOnlineTop), "EE 73*\x84");
  EXPECT_FALSE(tx_.SendIdle()) << "the line stays idle at mark";
  EXPECT_EQ(tx_.TxState().TxShift, kRus);
}

// With no port open, or a line that went away, nothing is taken from the queue and nothing is
// shown as sent; the queue goes on once the line is back.
TEST_F(TransmitterTest, NothingIsTakenWhileTheLineCannotCarryIt) {
  bool lineUp = true;
  tx_.SetLineCheck([&] { return lineUp; });
  tx_.TxState().TxShift = kLtrs;
  Type("E5");
  for (const bool portOpen : {false, true}) {
    SCOPED_TRACE(portOpen);
    if (!portOpen) rig_.serial.SerialClose();
    lineUp = portOpen ? false : true;
    EXPECT_FALSE(tx_.TxPace());
    EXPECT_FALSE(tx_.SendIdle());
    EXPECT_EQ(tx_.TxState().TxBuffer, CountedString("E5"));
    EXPECT_EQ(rig_.RowText(LineRig::kOnlineTop), "");
    if (!portOpen) rig_.serial.SerialOpen(0, 0, 4, 0, 1);
  }
  EXPECT_TRUE(rig_.uart.Sent().empty());
  lineUp = true;
  PaceAll();
  EXPECT_EQ(rig_.uart.Sent(), (Bytes{1, 27, 16}));
  EXPECT_EQ(rig_.RowText(LineRig::kOnlineTop), "E5");
}

// Keying tells the far end the shift first, so text typed in Cyrillic before the first key-up
// is read as Cyrillic by a receiver sitting in letters.
TEST_F(TransmitterTest, KeyUpSendsTheShiftOnceBeforeTheQueue) {
  Type("\x84\x80");
  tx_.KeyUp();
  EXPECT_TRUE(tx_.TxPace());
  EXPECT_EQ(rig_.uart.Sent(), Bytes{0}) << "the preamble takes a pacing step of its own";
  EXPECT_EQ(tx_.TxState().TxBuffer.Length(), 2u);
  PaceAll();
  EXPECT_EQ(rig_.uart.Sent(), (Bytes{0, 9, 3}));
  tx_.TxState().TxShift = kFigs;
  tx_.KeyUp();
  EXPECT_TRUE(tx_.TxPace());
  EXPECT_FALSE(tx_.TxPace()) << "once";
  EXPECT_EQ(rig_.uart.Sent(), (Bytes{0, 9, 3, 27}));
}

// Every character of the code tables, sent as text in one run, comes back from the decoder
// in the same order, whatever shifts the run needs on the way.
TEST_F(TransmitterTest, EveryTableCharacterSurvivesTheLine) {
  std::string text;
  for (int c = 1; c < 256; ++c) {
    if (c != 0x0D && c != 0x0A && c != 0xFF && BaudotLookup(static_cast<std::uint8_t>(c))) {
      text += static_cast<char>(c);
    }
  }
  for (const char c : text) tx_.EncodeAndSend(static_cast<std::uint8_t>(c));
  BaudotReceiver far;
  far.RusEnabled = true;
  far.RxShift = kFigs;
  std::string decoded;
  for (const std::uint8_t code : rig_.uart.Sent()) {
    if (const std::uint8_t c = far.BaudotDecode(code); c != 0) decoded += static_cast<char>(c);
  }
  EXPECT_EQ(decoded, text);
}

}  // namespace
}  // namespace stentor
