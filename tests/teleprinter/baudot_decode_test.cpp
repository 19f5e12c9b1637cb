#include "teleprinter/baudot_decode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace stentor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Decodes the codes in turn and keeps what is to be shown (the zeros dropped).
std::string DecodeAll(BaudotReceiver& state, const Bytes& codes) {
  std::string shown;
  for (const std::uint8_t code : codes) {
    if (const std::uint8_t c = state.BaudotDecode(code); c != 0) shown += static_cast<char>(c);
  }
  return shown;
}

struct DecodeCase {
  const char* name;
  bool rusEnabled;
  Bytes codes;
  std::string shown;
  std::uint8_t shiftAfter;
};

class BaudotDecodeSequence : public testing::TestWithParam<DecodeCase> {};

TEST_P(BaudotDecodeSequence, ShowsTheCharactersAndKeepsTheShift) {
  const DecodeCase& c = GetParam();
  BaudotReceiver state;
  state.RusEnabled = c.rusEnabled;
  EXPECT_EQ(DecodeAll(state, c.codes), c.shown);
  EXPECT_EQ(state.RxShift, c.shiftAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, BaudotDecodeSequence,
    testing::Values(
        DecodeCase{"HelloAfterLtrs", false, {31, 20, 1, 18, 18, 24}, "HELLO", kLtrs},
        DecodeCase{"LettersFromStartUp", false, {20, 1}, "HE", kLtrs},
        DecodeCase{"SpaceKeepsFigures", false, {27, 4, 1}, " 3", kFigs},
        DecodeCase{"CyrillicWithRus", true, {0, 9, 3}, "\x84\x80", kRus},
        DecodeCase{"RusIgnoredWhenDisabled", false, {31, 0, 9, 3}, "DA", kLtrs},
        DecodeCase{"RusIgnoredInFigures", false, {27, 0, 1}, "3", kFigs},
        DecodeCase{"FiguresNineHasNoCharacter", false, {27, 9}, "\xFF", kFigs},
        DecodeCase{"CyrillicInFigures", false, {27, 26, 20, 13, 11}, "\x98\x99\x9D\x9E", kFigs},
        DecodeCase{"LtrsEndsFigures", false, {27, 1, 31, 1}, "3E", kLtrs},
        DecodeCase{"ByteAboveCodeRange", true, {32, 0x7F, 0xFF, 1}, "E", kLtrs}),
    [](const testing::TestParamInfo<DecodeCase>& param) { return param.param.name; });

struct UnshiftCase {
  const char* name;
  bool rusEnabled;
  Bytes codes;
  std::string withUnshift;     // shown with UnshiftOnSpace on
  std::string withoutUnshift;  // and off, as the decoding is without the key
};

class BaudotUnshiftOnSpace : public testing::TestWithParam<UnshiftCase> {};

TEST_P(BaudotUnshiftOnSpace, ASpaceInFiguresReturnsToTheLastLetters) {
  const UnshiftCase& c = GetParam();
  for (const bool on : {true, false}) {
    BaudotReceiver state;
    state.RusEnabled = c.rusEnabled;
    state.unshiftOnSpace = on;
    EXPECT_EQ(DecodeAll(state, c.codes), on ? c.withUnshift : c.withoutUnshift) << on;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, BaudotUnshiftOnSpace,
    testing::Values(
        // "599 TU" sent by a transmitter that sends no LTRS after the space.
        UnshiftCase{"LettersAfterASpace", false, {27, 16, 24, 24, 4, 16, 7}, "599 TU", "599 57"},
        // Figures after a space need their FIGS again, which an unshifting sender gives.
        UnshiftCase{"FiguresAgainAfterFigs", false, {27, 16, 4, 27, 24}, "5 9", "5 9"},
        UnshiftCase{"ASpaceInLettersChangesNothing", false, {31, 20, 4, 1}, "H E", "H E"},
        UnshiftCase{"BackToCyrillic",
                    true,
                    {0, 9, 27, 1, 4, 9},
                    "\x84"
                    "3 \x84",
                    "\x84"
                    "3 \xFF"},
        UnshiftCase{"CrAndLfKeepFigures", false, {27, 16, 8, 2, 16}, "5\r\n5", "5\r\n5"}),
    [](const testing::TestParamInfo<UnshiftCase>& param) { return param.param.name; });

TEST(BaudotDecode, CyrillicShiftOutlivesRusEnabled) {
  BaudotReceiver state;
  state.RusEnabled = true;
  EXPECT_EQ(DecodeAll(state, {0, 9}), "\x84");
  state.RusEnabled = false;
  EXPECT_EQ(state.BaudotDecode(9), 0x84);
  EXPECT_EQ(state.RxShift, kRus);
  EXPECT_EQ(DecodeAll(state, {31, 9}), "D");
}

TEST(BaudotDecode, LineFeedSpaceAndCarriageReturnInEveryShift) {
  for (const std::uint8_t shift : {kLtrs, kFigs, kRus}) {
    BaudotReceiver state;
    state.RxShift = shift;
    EXPECT_EQ(state.BaudotDecode(2), 0x0A) << int(shift);
    EXPECT_EQ(state.BaudotDecode(4), 0x20) << int(shift);
    EXPECT_EQ(state.BaudotDecode(8), 0x0D) << int(shift);
    EXPECT_EQ(state.RxShift, shift);
  }
}

TEST(BaudotDecode, EveryShiftCodeGivesNothingEvenWithoutAChange) {
  for (const std::uint8_t from : {kLtrs, kFigs, kRus}) {
    for (const std::uint8_t code : {kLtrs, kFigs, kRus}) {
      for (const bool rus : {false, true}) {
        BaudotReceiver state;
        state.RusEnabled = rus;
        state.RxShift = from;
        EXPECT_EQ(state.BaudotDecode(code), 0) << int(from) << " " << int(code);
        const std::uint8_t expected = code == kRus && !rus ? from : code;
        EXPECT_EQ(state.RxShift, expected) << int(from) << " " << int(code) << " " << rus;
      }
    }
  }
}

TEST(BaudotDecode, BytesAboveThirtyOneGiveNothingAndKeepTheShift) {
  BaudotReceiver state;
  state.RusEnabled = true;
  state.RxShift = kFigs;
  for (int b = 32; b <= 255; ++b) {
    EXPECT_EQ(state.BaudotDecode(static_cast<std::uint8_t>(b)), 0) << b;
  }
  EXPECT_EQ(state.RxShift, kFigs);
}

TEST(AsciiFilter, PassesPrintableAndCyrillicDropsTheRest) {
  struct Case {
    std::uint8_t in, out;
  };
  constexpr Case kCases[] = {
      {0x00, 0},    {0x0A, 0},    {0x0D, 0},    {0x1F, 0}, {0x20, 0x20}, {0x41, 0x41},
      {0x7F, 0x7F}, {0x80, 0x80}, {0xAF, 0xAF}, {0xB0, 0}, {0xC5, 0},    {0xDF, 0},
      {0xE0, 0xE0}, {0xF0, 0xF0}, {0xF1, 0xF1}, {0xF2, 0}, {0xFE, 0},    {0xFF, 0},
  };
  for (const Case& c : kCases) EXPECT_EQ(AsciiFilter(c.in), c.out) << int(c.in);
}

}  // namespace
}  // namespace stentor
