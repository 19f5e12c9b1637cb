#include "teleprinter/baudot_lookup.h"

#include <gtest/gtest.h>

#include "teleprinter/baudot_decode.h"

namespace stentor {
namespace {

// Every character that some table holds is found, and decoding its table's shift code and
// then its code gives the character back.
TEST(BaudotLookup, EveryTableCharacterSurvivesEncodeThenDecode) {
  int found = 0;
  for (int c = 0; c < 256; ++c) {
    const auto character = static_cast<std::uint8_t>(c);
    const std::optional<BaudotCode> where = BaudotLookup(character);
    if (!where) continue;
    ++found;
    BaudotReceiver state;
    state.RusEnabled = true;
    EXPECT_EQ(state.BaudotDecode(where->shift), 0);
    EXPECT_EQ(state.BaudotDecode(where->code), character) << c;
  }
  // 26 Latin letters, 25 figures (Ш, Щ, Э, Ю among them), 26 Cyrillic letters, LF, space,
  // CR and 0xFF.
  EXPECT_EQ(found, 26 + 25 + 26 + 3 + 1);
}

TEST(BaudotLookup, FollowsTheSearchOrder) {
  struct Case {
    std::uint8_t character;
    BaudotCode where;
  };
  constexpr Case kCases[] = {
      {'E', {kLtrs, 1}},   {0x0A, {kLtrs, 2}},  {' ', {kLtrs, 4}},  {0x0D, {kLtrs, 8}},
      {'3', {kFigs, 1}},   {'=', {kFigs, 30}},  {0x80, {kRus, 3}},  {0x86, {kRus, 30}},
      {0x98, {kFigs, 26}}, {0x9E, {kFigs, 11}}, {0xFF, {kFigs, 9}}, {'V', {kLtrs, 30}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(BaudotLookup(c.character), std::optional<BaudotCode>(c.where)) << int(c.character);
  }
}

TEST(BaudotLookup, CharactersOfNoTableAreNotFound) {
  // Asterisk, small letters, Ч, Ъ, Ё, ё, small Cyrillic а and я, NUL.
  constexpr std::uint8_t kMissing[] = {0x2A, 0x61, 0x7A, 0x97, 0x9A, 0xF0, 0xF1, 0xA0, 0xEF, 0x00};
  for (const std::uint8_t c : kMissing) {
    EXPECT_FALSE(BaudotLookup(c).has_value()) << int(c);
  }
}

}  // namespace
}  // namespace stentor
