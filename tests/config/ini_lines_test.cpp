#include "config/ini_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos.h"

namespace stentor {
namespace {

class IniLinesTest : public ::testing::Test {
 protected:
  Dos dos_{"/nonexistent"};
  IniLines lines_{dos_};
};

TEST_F(IniLinesTest, NumbersLinesFromOneAndStoresNothingForEmptyOnes) {
  lines_.AddLine("first");
  lines_.AddLine("");
  lines_.AddLine("third");
  ASSERT_EQ(lines_.Count(), 3);
  EXPECT_EQ(lines_.GetLine(1), CountedString("first"));
  EXPECT_EQ(lines_.GetLine(2), CountedString());
  EXPECT_EQ(lines_.GetLine(3), CountedString("third"));
  EXPECT_TRUE(lines_.HoldsCopy(1));
  EXPECT_FALSE(lines_.HoldsCopy(2));
  EXPECT_TRUE(lines_.HoldsCopy(3));
}

TEST_F(IniLinesTest, OutOfRangeNumbersReadEmptyAndChangeNothing) {
  lines_.AddLine("only");
  for (const int number : {-32768, -1, 0, 2, 8192, 8193, 32767, 1 << 30}) {
    SCOPED_TRACE(number);
    EXPECT_TRUE(lines_.IsOutOfRange(number));
    EXPECT_EQ(lines_.GetLine(number), CountedString());
    lines_.SetLine(number, "x");
    lines_.FreeLine(number);
  }
  EXPECT_FALSE(lines_.IsOutOfRange(1));
  EXPECT_EQ(lines_.Count(), 1);
  EXPECT_EQ(lines_.GetLine(1), CountedString("only"));
}

TEST_F(IniLinesTest, SetLineReplacesAndAnEmptyTextReleases) {
  lines_.AddLine("old");
  lines_.SetLine(1, "new text");
  EXPECT_EQ(lines_.GetLine(1), CountedString("new text"));
  lines_.SetLine(1, "");
  EXPECT_FALSE(lines_.HoldsCopy(1));
  EXPECT_EQ(lines_.GetLine(1), CountedString());
  lines_.SetLine(1, "again");
  lines_.FreeLine(1);
  EXPECT_FALSE(lines_.HoldsCopy(1));
  EXPECT_EQ(lines_.Count(), 1);
}

TEST_F(IniLinesTest, KeepsTheFirst8192LinesAndDropsTheRest) {
  for (int n = 1; n <= IniLines::kCapacity + 2; ++n)
    lines_.AddLine(CountedString(std::to_string(n)));
  EXPECT_EQ(lines_.Count(), IniLines::kCapacity);
  EXPECT_EQ(lines_.GetLine(IniLines::kCapacity), CountedString("8192"));
  EXPECT_TRUE(lines_.IsOutOfRange(IniLines::kCapacity + 1));
}

TEST_F(IniLinesTest, ClearLinesEmptiesEverySlot) {
  lines_.AddLine("a");
  lines_.AddLine("b");
  lines_.ClearLines();
  EXPECT_EQ(lines_.Count(), 0);
  EXPECT_EQ(lines_.GetLine(1), CountedString());
  lines_.AddLine("");
  EXPECT_FALSE(lines_.HoldsCopy(1));  // the slot was released, not left holding "a"
  EXPECT_EQ(lines_.GetLine(1), CountedString());
}

TEST_F(IniLinesTest, KeepsEveryByteOfAFullLine) {
  std::string full;
  for (int i = 0; i < 255; ++i) full.push_back(static_cast<char>(i));  // NUL included
  lines_.AddLine(CountedString(full));
  EXPECT_EQ(lines_.GetLine(1).Str(), full);
}

}  // namespace
}  // namespace stentor
