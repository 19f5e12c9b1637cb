#include "far_station.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace stentor::screenshot {
namespace {

std::string Codes(std::initializer_list<int> codes) {
  std::string bytes;
  for (const int code : codes) bytes.push_back(static_cast<char>(code));
  return bytes;
}

TEST(FarStationTest, LettersAndFiguresWithTheShiftsTheyNeed) {
  struct Case {
    std::string_view text;
    std::string codes;
  } const cases[] = {
      {"HELLO", Codes({31, 20, 1, 18, 18, 24})},
      // The station starts in figures. Space, CR and LF go bare; the shift holds.
      {"599 5\r\n", Codes({16, 24, 24, 4, 16, 8, 2})},
      {"RST 599 K", Codes({31, 10, 5, 16, 4, 27, 16, 24, 24, 4, 31, 15})},
      {"HW? -/=.,:()+'", Codes({31, 20, 19, 27, 25, 4, 3, 29, 30, 28, 12, 14, 15, 18, 17, 5})},
      {"QZ7XT", Codes({31, 23, 17, 27, 7, 31, 29, 16})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FarStation().Encode(c.text), c.codes) << c.text;
  }
}

TEST(FarStationTest, ShiftKeptFromTextToText) {
  FarStation station;
  EXPECT_EQ(station.Encode("CQ"), Codes({31, 14, 23}));
  EXPECT_EQ(station.Encode(" DE"), Codes({4, 9, 1}));
  EXPECT_EQ(FarStation(FarStation::kLtrs).Encode("K\r\n"), Codes({15, 8, 2}));
}

TEST(FarStationTest, CharacterOfNoShiftIsRefused) {
  for (const std::string_view text :
       {std::string_view("cq"), std::string_view("A;B"), std::string_view("\0", 1)}) {
    EXPECT_THROW(FarStation().Encode(text), std::invalid_argument) << text;
  }
}

}  // namespace
}  // namespace stentor::screenshot
