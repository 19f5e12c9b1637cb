#include "config/text_functions.h"

#include <gtest/gtest.h>

#include <string>

namespace stentor {
namespace {

TEST(UpperAscii, RaisesOnlyTheLettersAToZ) {
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  const CountedString upper = UpperAscii(CountedString(all.substr(0, 255)));
  for (std::size_t i = 1; i <= upper.Length(); ++i) {
    const std::uint8_t byte = static_cast<std::uint8_t>(i);
    const auto expected = static_cast<std::uint8_t>(byte >= 'a' && byte <= 'z' ? byte - 32 : byte);
    EXPECT_EQ(upper.At(i), expected) << "byte " << i;
  }
}

TEST(UpperAscii, LeavesCyrillicLettersAlone) {
  // Small Cyrillic letters of code page 866 have no ASCII upper case.
  EXPECT_EQ(UpperAscii(CountedString("\xA0\xE0\xF1z")), CountedString("\xA0\xE0\xF1Z"));
}

struct TrimCase {
  const char* text;
  const char* left;
  const char* right;
  const char* both;
};

constexpr TrimCase kTrimCases[] = {
    {"", "", "", ""},
    {"   ", "", "", ""},
    {"  a b  ", "a b  ", "  a b", "a b"},
    {"x", "x", "x", "x"},
    {"\tx\t", "\tx\t", "\tx\t", "\tx\t"},  // tabs are not trimmed
    {" \t x \t ", "\t x \t ", " \t x \t", "\t x \t"},
};

TEST(TrimSpaces, RemovesSpacesOnlyAtTheEnds) {
  for (const TrimCase& c : kTrimCases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(TrimLeftSpaces(c.text), CountedString(c.left));
    EXPECT_EQ(TrimRightSpaces(c.text), CountedString(c.right));
    EXPECT_EQ(TrimSpaces(c.text), CountedString(c.both));
  }
}

}  // namespace
}  // namespace stentor
