#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/bios_keys.h"
#include "platform/terminal/cp866.h"
#include "platform/terminal/key_decoder.h"

namespace stentor {
namespace {

using Type = InputEvent::Type;

// "^[" in a sequence below is ESC.
std::string Seq(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '^' && i + 1 < text.size() && text[i + 1] == '[') {
      out.push_back('\x1b');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

class DecoderTest : public ::testing::Test {
 protected:
  // Feeds the bytes at time 0 and decodes once they have all had time to arrive (so a lone
  // ESC has become the Esc key).
  std::vector<InputEvent> DecodeAll(std::string_view text, KeyDecoder& decoder) {
    const std::string bytes = Seq(text);
    decoder.Feed(Bytes(bytes), 0);
    std::vector<InputEvent> events;
    decoder.Decode(0, events);
    decoder.Decode(KeyDecoder::kEscTimeout, events);
    return events;
  }
  std::vector<InputEvent> DecodeAll(std::string_view text) {
    KeyDecoder decoder(cp866_);
    return DecodeAll(text, decoder);
  }
  std::vector<BiosKey> KeysOf(std::string_view text) {
    std::vector<BiosKey> keys;
    for (const InputEvent& e : DecodeAll(text)) {
      if (e.type == Type::Key) keys.push_back(e.key);
    }
    return keys;
  }

  const Cp866 cp866_ = Cp866::Load();
};

// One key in the encodings of each terminal: xterm, VTE (gnome-terminal), kitty with its
// keyboard protocol pushed (flags 1+2+4+8+16), foot, alacritty, tmux, GNU screen, the Linux
// console and urxvt. An empty encoding: that terminal does not send the key to programs (the
// Linux console switches consoles with Alt-F1).
enum Terminal {
  kXterm,
  kVte,
  kKitty,
  kFoot,
  kAlacritty,
  kTmux,
  kScreen,
  kLinux,
  kUrxvt,
  kTerminals
};
constexpr std::array<const char*, kTerminals> kTerminalNames = {
    "xterm", "vte", "kitty", "foot", "alacritty", "tmux", "screen", "linux", "urxvt"};

struct KeyRow {
  const char* key;
  std::optional<BiosKey> bios;  // none: Ctrl-Break
  std::array<std::string_view, kTerminals> encodings;
};

// clang-format off
const KeyRow kKeyRows[] = {
    {"a", BiosKey{0x61, 0x1E}, {"a", "a", "^[[97;;97u", "a", "a", "a", "a", "a", "a"}},
    {"A", BiosKey{0x41, 0x1E}, {"A", "A", "^[[97;2;65u", "A", "A", "A", "A", "A", "A"}},
    {"?", BiosKey{0x3F, 0x35}, {"?", "?", "^[[47:63;2;63u", "?", "?", "?", "?", "?", "?"}},
    {"space", BiosKey{0x20, 0x39}, {" ", " ", "^[[32;;32u", " ", " ", " ", " ", " ", " "}},
    {"Cyrillic small short i", BiosKey{0xA9, 0x10},
     {"й", "й", "^[[1081::113;;1081u", "й", "й", "й", "й", "й", "й"}},
    {"Cyrillic capital zhe", BiosKey{0x86, 0x27},
     {"Ж", "Ж", "^[[1078:1046:59;2;1046u", "Ж", "Ж", "Ж", "Ж", "Ж", "Ж"}},
    {"Cyrillic small yo", BiosKey{0xF1, 0x29}, {"ё", "ё", "^[[1105::96;;1105u", "ё", "ё", "ё", "ё", "ё", "ё"}},
    {"euro sign (not in CP866)", kUnmappableKey,
     {"€", "€", "^[[101;;8364u", "€", "€", "€", "€", "€", "€"}},
    {"box frame (typed)", BiosKey{0xCD, 0x00}, {"═", "═", "^[[0;;9552u", "═", "═", "═", "═", "═", "═"}},
    {"Enter", BiosKey{0x0D, 0x1C}, {"\r", "\r", "^[[13u", "\r", "\r", "\r", "\r", "\r", "\r"}},
    {"Backspace", BiosKey{0x08, 0x0E},
     {"\x7f", "\x7f", "^[[127u", "\x7f", "\x7f", "\x7f", "\x7f", "\x7f", "\x7f"}},
    {"Backspace as ^H", BiosKey{0x08, 0x0E},
     {"\x08", "\x08", "\x08", "\x08", "\x08", "\x08", "\x08", "\x08", "\x08"}},
    {"Tab", BiosKey{0x09, 0x0F}, {"\t", "\t", "^[[9u", "\t", "\t", "\t", "\t", "\t", "\t"}},
    {"Esc", BiosKey{0x1B, 0x01}, {"^[", "^[", "^[[27u", "^[", "^[", "^[", "^[", "^[", "^["}},
    {"F1", BiosKey{0, 0x3B}, {"^[OP", "^[OP", "^[[P", "^[OP", "^[OP", "^[OP", "^[[11~", "^[[[A", "^[[11~"}},
    {"F2", BiosKey{0, 0x3C}, {"^[OQ", "^[OQ", "^[[Q", "^[OQ", "^[OQ", "^[OQ", "^[[12~", "^[[[B", "^[[12~"}},
    {"F3", BiosKey{0, 0x3D}, {"^[OR", "^[OR", "^[[13~", "^[OR", "^[OR", "^[OR", "^[[13~", "^[[[C", "^[[13~"}},
    {"F4", BiosKey{0, 0x3E}, {"^[OS", "^[OS", "^[[S", "^[OS", "^[OS", "^[OS", "^[[14~", "^[[[D", "^[[14~"}},
    {"F5", BiosKey{0, 0x3F},
     {"^[[15~", "^[[15~", "^[[15~", "^[[15~", "^[[15~", "^[[15~", "^[[15~", "^[[[E", "^[[15~"}},
    {"F6", BiosKey{0, 0x40},
     {"^[[17~", "^[[17~", "^[[17~", "^[[17~", "^[[17~", "^[[17~", "^[[17~", "^[[17~", "^[[17~"}},
    {"F7", BiosKey{0, 0x41},
     {"^[[18~", "^[[18~", "^[[18~", "^[[18~", "^[[18~", "^[[18~", "^[[18~", "^[[18~", "^[[18~"}},
    {"F8", BiosKey{0, 0x42},
     {"^[[19~", "^[[19~", "^[[19~", "^[[19~", "^[[19~", "^[[19~", "^[[19~", "^[[19~", "^[[19~"}},
    {"F9", BiosKey{0, 0x43},
     {"^[[20~", "^[[20~", "^[[20~", "^[[20~", "^[[20~", "^[[20~", "^[[20~", "^[[20~", "^[[20~"}},
    {"F10", BiosKey{0, 0x44},
     {"^[[21~", "^[[21~", "^[[21~", "^[[21~", "^[[21~", "^[[21~", "^[[21~", "^[[21~", "^[[21~"}},
    {"Shift-F1", BiosKey{0, 0x54},
     {"^[[1;2P", "^[[1;2P", "^[[1;2P", "^[[1;2P", "^[[1;2P", "^[[1;2P", "^[[1;2P", "^[[23~", "^[[23~"}},
    {"Shift-F3", BiosKey{0, 0x56},
     {"^[[1;2R", "^[[1;2R", "^[[13;2~", "^[[1;2R", "^[[1;2R", "^[[1;2R", "^[[1;2R", "^[[25~", "^[[25~"}},
    {"Shift-F5", BiosKey{0, 0x58},
     {"^[[15;2~", "^[[15;2~", "^[[15;2~", "^[[15;2~", "^[[15;2~", "^[[15;2~", "^[[15;2~", "^[[28~", "^[[28~"}},
    {"Shift-F10", BiosKey{0, 0x5D},
     {"^[[21;2~", "^[[21;2~", "^[[21;2~", "^[[21;2~", "^[[21;2~", "^[[21;2~", "^[[21;2~", "^[[34~", "^[[34~"}},
    {"Ctrl-F1", BiosKey{0, 0x5E},
     {"^[[1;5P", "^[[1;5P", "^[[1;5P", "^[[1;5P", "^[[1;5P", "^[[1;5P", "^[[1;5P", "", "^[[11^"}},
    {"Ctrl-F6", BiosKey{0, 0x63},
     {"^[[17;5~", "^[[17;5~", "^[[17;5~", "^[[17;5~", "^[[17;5~", "^[[17;5~", "^[[17;5~", "", "^[[17^"}},
    {"Ctrl-F10", BiosKey{0, 0x67},
     {"^[[21;5~", "^[[21;5~", "^[[21;5~", "^[[21;5~", "^[[21;5~", "^[[21;5~", "^[[21;5~", "", "^[[21^"}},
    {"Alt-F1", BiosKey{0, 0x68},
     {"^[[1;3P", "^[[1;3P", "^[[1;3P", "^[[1;3P", "^[[1;3P", "^[[1;3P", "^[[1;3P", "", "^[^[[11~"}},
    {"Alt-F4", BiosKey{0, 0x6B},
     {"^[[1;3S", "^[[1;3S", "^[[1;3S", "^[[1;3S", "^[[1;3S", "^[[1;3S", "^[[1;3S", "", "^[^[[14~"}},
    {"Alt-F5", BiosKey{0, 0x6C},
     {"^[[15;3~", "^[[15;3~", "^[[15;3~", "^[[15;3~", "^[[15;3~", "^[[15;3~", "^[[15;3~", "", "^[^[[15~"}},
    {"Alt-F10", BiosKey{0, 0x71},
     {"^[[21;3~", "^[[21;3~", "^[[21;3~", "^[[21;3~", "^[[21;3~", "^[[21;3~", "^[[21;3~", "", "^[^[[21~"}},
    {"Alt-X", BiosKey{0, 0x2D}, {"^[x", "^[x", "^[[120;3u", "^[x", "^[x", "^[x", "^[x", "^[x", "^[x"}},
    {"Alt-X, Russian layout", BiosKey{0, 0x2D},
     {"^[ч", "^[ч", "^[[1095::120;3u", "^[ч", "^[ч", "^[ч", "^[ч", "^[ч", "^[ч"}},
    {"Insert", BiosKey{0, 0x52},
     {"^[[2~", "^[[2~", "^[[2~", "^[[2~", "^[[2~", "^[[2~", "^[[2~", "^[[2~", "^[[2~"}},
    {"Delete", BiosKey{0, 0x53},
     {"^[[3~", "^[[3~", "^[[3~", "^[[3~", "^[[3~", "^[[3~", "^[[3~", "^[[3~", "^[[3~"}},
    {"Home", BiosKey{0, 0x47}, {"^[[H", "^[[H", "^[[H", "^[[H", "^[[H", "^[[1~", "^[[1~", "^[[1~", "^[[7~"}},
    {"End", BiosKey{0, 0x4F}, {"^[[F", "^[[F", "^[[F", "^[[F", "^[[F", "^[[4~", "^[[4~", "^[[4~", "^[[8~"}},
    {"Home (cursor-key mode)", BiosKey{0, 0x47},
     {"^[OH", "^[OH", "^[[H", "^[OH", "^[OH", "^[[1~", "^[[1~", "^[[1~", "^[[7~"}},
    {"Up", BiosKey{0, 0x48}, {"^[[A", "^[[A", "^[[A", "^[[A", "^[[A", "^[[A", "^[[A", "^[[A", "^[[A"}},
    {"Up (cursor-key mode)", BiosKey{0, 0x48},
     {"^[OA", "^[OA", "^[[A", "^[OA", "^[OA", "^[OA", "^[OA", "^[[A", "^[OA"}},
    {"Down", BiosKey{0, 0x50}, {"^[[B", "^[[B", "^[[B", "^[[B", "^[[B", "^[[B", "^[[B", "^[[B", "^[[B"}},
    {"Left", BiosKey{0, 0x4B}, {"^[[D", "^[[D", "^[[D", "^[[D", "^[[D", "^[[D", "^[[D", "^[[D", "^[[D"}},
    {"Right", BiosKey{0, 0x4D}, {"^[[C", "^[[C", "^[[C", "^[[C", "^[[C", "^[[C", "^[[C", "^[[C", "^[[C"}},
    {"Ctrl-Left", BiosKey{0, 0x73},
     {"^[[1;5D", "^[[1;5D", "^[[1;5D", "^[[1;5D", "^[[1;5D", "^[[1;5D", "^[[1;5D", "", "^[Od"}},
    {"Ctrl-Right", BiosKey{0, 0x74},
     {"^[[1;5C", "^[[1;5C", "^[[1;5C", "^[[1;5C", "^[[1;5C", "^[[1;5C", "^[[1;5C", "", "^[Oc"}},
    {"PgUp", BiosKey{0, 0x49},
     {"^[[5~", "^[[5~", "^[[5~", "^[[5~", "^[[5~", "^[[5~", "^[[5~", "^[[5~", "^[[5~"}},
    {"PgDn", BiosKey{0, 0x51},
     {"^[[6~", "^[[6~", "^[[6~", "^[[6~", "^[[6~", "^[[6~", "^[[6~", "^[[6~", "^[[6~"}},
    {"Ctrl-C", std::nullopt, {"\x03", "\x03", "^[[99;5u", "\x03", "\x03", "\x03", "\x03", "\x03", "\x03"}},
};
// clang-format on

TEST_F(DecoderTest, EveryKeyInEveryTerminalsEncoding) {
  for (const KeyRow& row : kKeyRows) {
    for (int t = 0; t < kTerminals; ++t) {
      const std::string_view encoding = row.encodings[static_cast<std::size_t>(t)];
      if (encoding.empty()) continue;
      const KeyProfile profile = t == kLinux   ? KeyProfile::LinuxConsole
                                 : t == kUrxvt ? KeyProfile::Rxvt
                                               : KeyProfile::Standard;
      KeyDecoder decoder(cp866_, profile);
      const std::vector<InputEvent> events = DecodeAll(encoding, decoder);
      SCOPED_TRACE(std::string(row.key) + " in " + kTerminalNames[static_cast<std::size_t>(t)]);
      ASSERT_EQ(events.size(), 1u);
      if (!row.bios) {
        EXPECT_EQ(events[0].type, Type::Break);
        continue;
      }
      ASSERT_EQ(events[0].type, Type::Key);
      EXPECT_EQ(events[0].key.character, row.bios->character);
      EXPECT_EQ(events[0].key.scan, row.bios->scan);
    }
  }
}

TEST_F(DecoderTest, AltWithEveryLetterAndDigitGivesThePcScanCode) {
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
  constexpr std::array<std::uint8_t, 26> kLetterScans = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  constexpr std::string_view kDigits = "1234567890";
  constexpr std::array<std::uint8_t, 10> kDigitScans = {0x78, 0x79, 0x7A, 0x7B, 0x7C,
                                                        0x7D, 0x7E, 0x7F, 0x80, 0x81};
  auto check = [this](char c, std::uint8_t scan) {
    SCOPED_TRACE(std::string("Alt-") + c);
    const std::string esc = std::string("^[") + c;
    EXPECT_EQ(KeysOf(esc), std::vector<BiosKey>({{0, scan}}));
    const std::string kitty = "^[[" + std::to_string(static_cast<int>(c)) + ";3u";
    EXPECT_EQ(KeysOf(kitty), std::vector<BiosKey>({{0, scan}}));
  };
  for (std::size_t i = 0; i < kLetters.size(); ++i) check(kLetters[i], kLetterScans[i]);
  for (std::size_t i = 0; i < kDigits.size(); ++i) check(kDigits[i], kDigitScans[i]);
  EXPECT_EQ(KeysOf("^[X"), std::vector<BiosKey>({{0, 0x2D}})) << "Alt-Shift-X is Alt-X";
}

TEST_F(DecoderTest, CtrlWithLettersGivesControlCharactersWithTheLettersScanCode) {
  EXPECT_EQ(KeysOf("\x01"), std::vector<BiosKey>({{0x01, 0x1E}}));
  EXPECT_EQ(KeysOf("\x1a"), std::vector<BiosKey>({{0x1A, 0x2C}}));
  EXPECT_EQ(KeysOf("^[[97;5u"), std::vector<BiosKey>({{0x01, 0x1E}}));
  EXPECT_EQ(KeysOf("^[[1092::97;5u"), std::vector<BiosKey>({{0x01, 0x1E}})) << "Russian layout";
}

TEST_F(DecoderTest, ShiftTabAndModifiedEditingKeys) {
  EXPECT_EQ(KeysOf("^[[Z"), std::vector<BiosKey>({{0, 0x0F}}));
  EXPECT_EQ(KeysOf("^[[1;5H"), std::vector<BiosKey>({{0, 0x77}}));
  EXPECT_EQ(KeysOf("^[[3;3~"), std::vector<BiosKey>({{0, 0xA3}}));
  EXPECT_EQ(KeysOf("^[^[[A"), std::vector<BiosKey>({{0, 0x98}})) << "ESC before a sequence: Alt";
  EXPECT_EQ(KeysOf("^[O5P"), std::vector<BiosKey>({{0, 0x5E}})) << "old xterm's SS3 modifier";
}

TEST_F(DecoderTest, RxvtModifierSuffixesAndLowerCaseArrows) {
  struct Case {
    const char* bytes;
    std::vector<BiosKey> keys;
  };
  const Case cases[] = {
      {"^[[15^", {{0, 0x62}}},    // Ctrl-F5: 300 baud
      {"^[^[[15^", {{0, 0x6C}}},  // Alt before it: Alt-F5 (Ctrl dropped, as the PC has it)
      {"^[[2^", {{0, 0x92}}},     // Ctrl-Insert
      {"^[[3$", {{0, 0x53}}},     // Shift-Delete is Delete
      {"^[[23$", {{0, 0x87}}},    // Shift-F11: no key of ours
      {"^[[24@", {{0, 0x8A}}},    // Ctrl-Shift-F12 is Ctrl-F12
      {"^[[5^", {{0, 0x84}}},     // Ctrl-PgUp
      {"^[[a", {{0, 0x48}}},      // Shift-Up is Up
      {"^[[d", {{0, 0x4B}}},      // Shift-Left is Left
      {"^[Od", {{0, 0x73}}},      // Ctrl-Left: word left in the call editor
      {"^[Oc", {{0, 0x74}}},      // Ctrl-Right
      {"^[Oa", {{0, 0x8D}}},      // Ctrl-Up
      {"^[[99$", {}},             // an unknown number types nothing
      {"^[[$", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    KeyDecoder decoder(cp866_, KeyProfile::Rxvt);
    std::vector<BiosKey> keys;
    for (const InputEvent& e : DecodeAll(c.bytes, decoder)) {
      if (e.type == Type::Key) keys.push_back(e.key);
    }
    EXPECT_EQ(keys, c.keys);
  }
}

TEST_F(DecoderTest, LoneEscWaitsForTheTimeoutThenIsTheEscKey) {
  KeyDecoder decoder(cp866_);
  const std::string esc = Seq("^[");
  decoder.Feed(Bytes(esc), 1000);
  std::vector<InputEvent> events;
  decoder.Decode(1000, events);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(decoder.Deadline(), 1000 + KeyDecoder::kEscTimeout);
  decoder.Decode(1000 + KeyDecoder::kEscTimeout - 1, events);
  EXPECT_TRUE(events.empty());
  decoder.Decode(1000 + KeyDecoder::kEscTimeout, events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key, (BiosKey{0x1B, 0x01}));
  EXPECT_EQ(decoder.Deadline(), kNoDeadline);
}

TEST_F(DecoderTest, ASequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder decoder(cp866_);
  const std::string first = Seq("^[[1");
  const std::string second = Seq(";5D");
  std::vector<InputEvent> events;
  decoder.Feed(Bytes(first), 0);
  decoder.Decode(0, events);
  decoder.Feed(Bytes(second), 10'000);
  decoder.Decode(10'000, events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key, (BiosKey{0, 0x73}));

  const std::string zhe = "Ж";  // two bytes
  decoder.Feed(Bytes(zhe).subspan(0, 1), 20'000);
  decoder.Decode(20'000, events);
  decoder.Feed(Bytes(zhe).subspan(1), 20'000);
  decoder.Decode(20'000, events);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].key, (BiosKey{0x86, 0x27}));
}

TEST_F(DecoderTest, ASequenceCutShortIsDroppedWholeAtTheTimeout) {
  for (const char* start : {"^[[23", "^[[1;5", "^[O", "^[[?3", "^[[<0;12", "^[^[[1;3"}) {
    SCOPED_TRACE(start);
    KeyDecoder decoder(cp866_);
    const std::string bytes = Seq(start);
    std::vector<InputEvent> events;
    decoder.Feed(Bytes(bytes), 0);
    decoder.Decode(KeyDecoder::kEscTimeout, events);
    const std::string next = "x";
    decoder.Feed(Bytes(next), KeyDecoder::kEscTimeout);
    decoder.Decode(KeyDecoder::kEscTimeout, events);
    std::vector<BiosKey> keys;
    for (const InputEvent& e : events) {
      if (e.type == Type::Key) keys.push_back(e.key);
    }
    std::vector<BiosKey> expected;
    if (std::string_view(start).starts_with("^[^[")) expected.push_back({0x1B, 0x01});
    expected.push_back({'x', 0x2D});
    EXPECT_EQ(keys, expected) << "none of the sequence's bytes is typed";
  }
}

// The start-up probe's answer in parts, as a slow link delivers it: while an answer is
// awaited a sequence begun waits kReplyTimeout for the rest, and nothing of it is typed.
TEST_F(DecoderTest, AnAnswerSplitAcrossReadsWhileAwaitedIsOneAnswer) {
  struct Case {
    const char* first;
    const char* second;
    Micros gap;
  };
  const Case cases[] = {
      {"^[[?3", "1u", 60'000},
      {"^[", "[?0u^[[?62c", 200'000},
      {"^[[?0u^[[?6", "2;22c", KeyDecoder::kReplyTimeout - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " | " + c.second);
    KeyDecoder decoder(cp866_);
    decoder.SetAwaitingReply(true);
    const std::string first = Seq(c.first);
    const std::string second = Seq(c.second);
    std::vector<InputEvent> events;
    decoder.Feed(Bytes(first), 1000);
    decoder.Decode(1000, events);
    EXPECT_EQ(decoder.Deadline(), 1000 + KeyDecoder::kReplyTimeout);
    decoder.Decode(1000 + c.gap, events);
    decoder.Feed(Bytes(second), 1000 + c.gap);
    decoder.Decode(1000 + c.gap, events);
    ASSERT_FALSE(events.empty());
    for (const InputEvent& e : events) EXPECT_NE(e.type, Type::Key) << "an answer typed";
  }
  KeyDecoder decoder(cp866_);
  const std::string esc = Seq("^[");
  decoder.Feed(Bytes(esc), 0);
  std::vector<InputEvent> none;
  decoder.Decode(0, none);
  EXPECT_EQ(decoder.Deadline(), KeyDecoder::kEscTimeout) << "no answer awaited: the short wait";
}

TEST_F(DecoderTest, TwoEscapesInARowAreTwoEscKeys) {
  EXPECT_EQ(KeysOf("^[^["), std::vector<BiosKey>({{0x1B, 0x01}, {0x1B, 0x01}}));
}

TEST_F(DecoderTest, PastedTextIsEveryCharacterInOrder) {
  EXPECT_EQ(KeysOf("CQ дэ\r"),
            std::vector<BiosKey>(
                {{'C', 0x2E}, {'Q', 0x10}, {' ', 0x39}, {0xA4, 0x26}, {0xED, 0x28}, {0x0D, 0x1C}}));
}

TEST_F(DecoderTest, KittyReleasesTypeNothingAndRepeatsTypeAgain) {
  EXPECT_TRUE(KeysOf("^[[97;1:3u").empty());
  EXPECT_TRUE(KeysOf("^[[P^[[1;1:3P").size() == 1);
  EXPECT_EQ(KeysOf("^[[97;1:2;97u"), std::vector<BiosKey>({{'a', 0x1E}}));
}

struct ShiftCase {
  const char* name;
  const char* bytes;
  std::vector<std::uint8_t> shiftStates;  // the ShiftState events, in order
};

TEST_F(DecoderTest, KittyModifierReportsFollowCtrlAndAlt) {
  const std::vector<ShiftCase> cases = {
      {"Ctrl down and up", "^[[57442;5u^[[57442;1:3u", {shift_bits::kCtrl, 0}},
      {"Alt down and up", "^[[57443;3u^[[57443;1:3u", {shift_bits::kAlt, 0}},
      {"right Ctrl", "^[[57448;5u^[[57448;1:3u", {shift_bits::kCtrl, 0}},
      {"AltGr counts as Alt", "^[[57453u^[[57453;1:3u", {shift_bits::kAlt, 0}},
      {"both Ctrl keys: up only when both are",
       "^[[57442;5u^[[57448;5u^[[57442;5:3u^[[57448;1:3u",
       {shift_bits::kCtrl, 0}},
      {"Ctrl and Alt",
       "^[[57442;5u^[[57443;7u^[[57442;3:3u^[[57443;1:3u",
       {shift_bits::kCtrl, shift_bits::kCtrl | shift_bits::kAlt, shift_bits::kAlt, 0}},
      {"auto-repeat of a held Ctrl", "^[[57442;5u^[[57442;5:2u^[[57442;5:2u", {shift_bits::kCtrl}},
      {"shift keys",
       "^[[57441;2u^[[57447;2u^[[57441;2:3u",
       {shift_bits::kLeftShift, shift_bits::kLeftShift | shift_bits::kRightShift,
        shift_bits::kRightShift}},
  };
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> states;
    for (const InputEvent& e : DecodeAll(c.bytes)) {
      ASSERT_EQ(e.type, Type::ShiftState);
      states.push_back(e.shiftBits);
    }
    EXPECT_EQ(states, c.shiftStates);
  }
}

TEST_F(DecoderTest, AKeysModifiersMendAReleaseThatNeverCame) {
  KeyDecoder decoder(cp866_);
  decoder.SetModifierReports(true);
  // Ctrl went down, its release went to another window; then a plain key.
  const auto events = DecodeAll("^[[57442;5u^[[97;;97u", decoder);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].shiftBits, shift_bits::kCtrl);
  EXPECT_EQ(events[1].type, Type::ShiftState);
  EXPECT_EQ(events[1].shiftBits, 0);
  EXPECT_EQ(events[2].key, (BiosKey{'a', 0x1E}));
  EXPECT_EQ(decoder.ShiftBits(), 0);
}

TEST_F(DecoderTest, LinuxConsoleModifiersApplyToEditingAndFunctionKeys) {
  KeyDecoder decoder(cp866_, KeyProfile::LinuxConsole);
  decoder.SetConsoleModifiers(shift_bits::kCtrl);
  std::vector<BiosKey> keys;
  for (const InputEvent& e : DecodeAll("^[[[A^[[17~^[[D^[[Ca", decoder)) keys.push_back(e.key);
  EXPECT_EQ(keys, std::vector<BiosKey>({{0, 0x5E}, {0, 0x63}, {0, 0x73}, {0, 0x74}, {'a', 0x1E}}));
}

TEST_F(DecoderTest, MouseReportsGiveLeftPressesOnly) {
  struct MouseCase {
    const char* name;
    std::string bytes;
    bool press;
  };
  const std::vector<MouseCase> cases = {
      {"SGR left press", Seq("^[[<0;78;1M"), true},
      {"SGR left press with Ctrl", Seq("^[[<16;78;1M"), true},
      {"SGR left release", Seq("^[[<0;78;1m"), false},
      {"SGR right press", Seq("^[[<2;78;1M"), false},
      {"SGR middle press", Seq("^[[<1;78;1M"), false},
      {"SGR drag", Seq("^[[<32;78;1M"), false},
      {"SGR wheel", Seq("^[[<64;78;1M"), false},
      {"X10 left press", Seq("^[[M") + std::string{' ', static_cast<char>(78 + 32), '!'}, true},
      {"X10 release", Seq("^[[M") + std::string{'#', static_cast<char>(78 + 32), '!'}, false},
  };
  for (const MouseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto events = DecodeAll(c.bytes);
    if (!c.press) {
      EXPECT_TRUE(events.empty());
      continue;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, Type::LeftPress);
    EXPECT_EQ(events[0].column, 78);
    EXPECT_EQ(events[0].row, 1);
  }
}

TEST_F(DecoderTest, AnswersToOurQueriesAreReportedNotTyped) {
  auto events = DecodeAll("^[[?11u^[[?62;22;52c^[[?0u");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, Type::KittyFlags);
  EXPECT_EQ(events[0].value, 11);
  EXPECT_EQ(events[1].type, Type::DeviceAttributes);
  EXPECT_EQ(events[2].value, 0);
}

TEST_F(DecoderTest, UnknownSequencesAndFocusReportsTypeNothing) {
  EXPECT_TRUE(DecodeAll("^[[I^[[O^[[200~^[[57428u^[[>1;2c").empty());
  EXPECT_EQ(KeysOf("^[[99Xa"), std::vector<BiosKey>({{'a', 0x1E}}));
}

TEST_F(DecoderTest, BrokenInputIsDroppedAndDecodingGoesOn) {
  EXPECT_EQ(KeysOf("\xff\xc3(b"), std::vector<BiosKey>({{'(', 0x0A}, {'b', 0x30}}));
  EXPECT_EQ(KeysOf("\xe2\x82"), std::vector<BiosKey>()) << "a character cut short";
  EXPECT_EQ(KeysOf("^[[1;5\x01"), std::vector<BiosKey>({{0x01, 0x1E}}))
      << "a sequence broken by a control byte goes, the control byte stays";
  EXPECT_EQ(KeysOf("^[O1 x"), std::vector<BiosKey>({{' ', 0x39}, {'x', 0x2D}}));
  std::mt19937 random(866);
  KeyDecoder decoder(cp866_);
  std::vector<InputEvent> events;
  for (int round = 0; round < 2000; ++round) {
    std::array<std::uint8_t, 16> noise{};
    for (auto& b : noise) b = static_cast<std::uint8_t>(random() % 3 == 0 ? 0x1B : random());
    decoder.Feed(noise, round * 1000);
    decoder.Decode(round * 1000, events);
  }
  decoder.Decode(kNoDeadline - 1, events);
  events.clear();
  const std::string after = Seq("^[OP");
  decoder.Feed(Bytes(after), kNoDeadline - 1);
  decoder.Decode(kNoDeadline - 1, events);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().key, (BiosKey{0, 0x3B}));
}

}  // namespace
}  // namespace stentor
