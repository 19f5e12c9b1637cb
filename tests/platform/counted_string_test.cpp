#include "platform/counted_string.h"

#include <gtest/gtest.h>

#include <string>

namespace stentor {
namespace {

const std::string k250(250, 'a');
const std::string k254(254, 'b');

TEST(CountedStringTest, KeepsAtMost255BytesOnCreation) {
  EXPECT_EQ(CountedString(std::string(300, 'x')).Str(), std::string(255, 'x'));
  EXPECT_EQ(CountedString(std::string_view("a\0b", 3)).Length(), 3u);  // NUL is a byte too
}

struct AppendCase {
  std::string start;
  std::string text;
  std::string expected;
};

TEST(CountedStringTest, AppendDropsWhatDoesNotFitAtTheEnd) {
  const AppendCase cases[] = {
      {"", "abc", "abc"},
      {k250, "cdefgh", k250 + "cdefg"},
      {std::string(255, 'z'), "more", std::string(255, 'z')},
      {"ab", "", "ab"},
  };
  for (const AppendCase& c : cases) {
    CountedString s(c.start);
    s.Append(c.text);
    EXPECT_EQ(s.Str(), c.expected) << c.start.size() << " + " << c.text;
    CountedString t(c.start);
    t += c.text;
    EXPECT_EQ(t, s);
    EXPECT_EQ(CountedString(c.start) + c.text, s);
  }
}

TEST(CountedStringTest, AppendByteStopsWhenFull) {
  CountedString s(k254);
  s.AppendByte('1');
  EXPECT_TRUE(s.Full());
  s.AppendByte('2');
  EXPECT_EQ(s.Length(), 255u);
  EXPECT_EQ(s.At(255), '1');
}

TEST(CountedStringTest, AppendItself) {
  CountedString s(std::string(200, 'q'));
  s.Append(s);
  EXPECT_EQ(s.Str(), std::string(255, 'q'));
}

struct InsertCase {
  std::string start;
  std::size_t position;
  std::string text;
  std::string expected;
};

TEST(CountedStringTest, InsertBeforePositionDroppingTheTailPast255) {
  const InsertCase cases[] = {
      {"abc", 2, "XY", "aXYbc"},
      {"abc", 1, "XY", "XYabc"},
      {"abc", 4, "d", "abcd"},
      {"abc", 0, "Z", "Zabc"},
      {"abc", 99, "Z", "abcZ"},
      {"", 1, "new", "new"},
      {k254 + "c", 1, "XY", "XY" + std::string(253, 'b')},
  };
  for (const InsertCase& c : cases) {
    CountedString s(c.start);
    s.Insert(c.position, c.text);
    EXPECT_EQ(s.Str(), c.expected) << c.start << " @" << c.position;
  }
}

struct DeleteCase {
  std::string start;
  std::size_t position;
  std::size_t count;
  std::string expected;
};

TEST(CountedStringTest, DeleteFromOneBasedPosition) {
  const DeleteCase cases[] = {
      {"abcdef", 2, 3, "aef"},    {"abcdef", 1, 1, "bcdef"},
      {"abcdef", 5, 99, "abcd"},  {"abcdef", 6, 1, "abcde"},
      {"abcdef", 7, 1, "abcdef"}, {"abcdef", 0, 2, "abcdef"},
      {"abcdef", 3, 0, "abcdef"}, {"", 1, 1, ""},
  };
  for (const DeleteCase& c : cases) {
    CountedString s(c.start);
    s.Delete(c.position, c.count);
    EXPECT_EQ(s.Str(), c.expected) << c.start << " @" << c.position << " x" << c.count;
  }
}

TEST(CountedStringTest, FindGivesOneBasedPositionOrZero) {
  const CountedString s("abcabc");
  EXPECT_EQ(s.Find("abc"), 1u);
  EXPECT_EQ(s.Find("ca"), 3u);
  EXPECT_EQ(s.Find("c"), 3u);
  EXPECT_EQ(s.Find("x"), 0u);
  EXPECT_EQ(s.Find(""), 0u);
  EXPECT_EQ(s.Find("abcabcd"), 0u);
}

TEST(CountedStringTest, AtIsOneBasedAndZeroOutside) {
  const CountedString s("\x80yz");
  EXPECT_EQ(s.At(1), 0x80);
  EXPECT_EQ(s.First(), 0x80);
  EXPECT_EQ(s.At(3), 'z');
  EXPECT_EQ(s.At(0), 0);
  EXPECT_EQ(s.At(4), 0);
  EXPECT_EQ(CountedString().First(), 0);
}

TEST(CountedStringTest, TruncateOnlyShortens) {
  CountedString s("abcdef");
  s.Truncate(10);
  EXPECT_EQ(s.Str(), "abcdef");
  s.Truncate(2);
  EXPECT_EQ(s.Str(), "ab");
  s.Clear();
  EXPECT_TRUE(s.Empty());
}

}  // namespace
}  // namespace stentor
