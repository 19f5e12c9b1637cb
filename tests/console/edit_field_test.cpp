#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "console_fixture.h"

namespace stentor {
namespace {

constexpr BiosKey Ch(char c) {
  return {static_cast<std::uint8_t>(c), 0};
}
constexpr BiosKey Ext(std::uint8_t scan) {
  return {0, scan};
}
constexpr BiosKey kEnter{0x0D, 0x1C};
constexpr BiosKey kEsc{0x1B, 0x01};
constexpr BiosKey kBackspace{0x08, 0x0E};
constexpr BiosKey kLeft = Ext(0x4B), kRight = Ext(0x4D), kHome = Ext(0x47), kEnd = Ext(0x4F);
constexpr BiosKey kWordLeft = Ext(0x73), kWordRight = Ext(0x74);
constexpr BiosKey kIns = Ext(0x52), kDel = Ext(0x53), kF1 = Ext(0x3B);
constexpr BiosKey kUnmappable{0x7F, 0x00}, kCtrlBackspace{0x7F, 0x0E};

struct EditCase {
  const char* name;
  std::string before;
  int maxLen;
  std::vector<BiosKey> keys;
  std::string after;
  bool escaped;
};

std::vector<BiosKey> Chars(std::string_view text) {
  std::vector<BiosKey> keys;
  for (const char c : text) keys.push_back(Ch(c));
  return keys;
}
std::vector<BiosKey> operator+(std::vector<BiosKey> a, const std::vector<BiosKey>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const EditCase kCases[] = {
    {"Enter keeps the text", "DL1ABC", 27, {kEnter}, "DL1ABC", false},
    {"a character first replaces the text", "DL1ABC", 27, Chars("OK1\r"), "OK1", false},
    {"an editing key first keeps it", "DL1ABC", 27, {kLeft, Ch('X'), kEnter}, "DL1ABXC", false},
    {"Backspace first keeps it", "DL1ABC", 27, {kBackspace, kEnter}, "DL1AB", false},
    {"End first keeps it", "DL1ABC", 27, {kEnd, Ch('/'), Ch('P'), kEnter}, "DL1ABC/P", false},
    {"any other key first keeps it", "DL1ABC", 27, {kF1, Ch('X'), kEnter}, "DL1ABCX", false},
    // A typed character with no code-page byte comes as 0x7F: no character, first or later.
    {"an unmappable key first keeps it", "QZ1ABC", 27, {kUnmappable, kEnter}, "QZ1ABC", false},
    {"an unmappable key is refused",
     "QZ1ABC",
     27,
     {kEnd, kUnmappable, kUnmappable, kCtrlBackspace, Ch('X'), kEnter},
     "QZ1ABCX",
     false},
    {"Esc gives the text as it was", "DL1ABC", 27, {Ch('Z'), Ch('Z'), kEsc}, "DL1ABC", true},
    {"Esc keeps blanks as they were", " AB ", 27, {kEsc}, " AB ", true},
    {"Home, then insert", "ABC", 27, {kHome, Ch('X'), kEnter}, "XABC", false},
    {"Left stops at the start", "AB", 27, {kLeft, kLeft, kLeft, Ch('X'), kEnter}, "XAB", false},
    {"Right stops at the end",
     "AB",
     27,
     {kHome, kRight, kRight, kRight, Ch('X'), kEnter},
     "ABX",
     false},
    {"Ins overwrites", "ABC", 27, {kHome, kIns, Ch('X'), Ch('Y'), kEnter}, "XYC", false},
    {"overwrite past the end appends", "AB", 27, std::vector<BiosKey>{kLeft, kIns} + Chars("XYZ\r"),
     "AXYZ", false},
    {"Ins twice inserts again", "ABC", 27, {kHome, kIns, kIns, Ch('X'), kEnter}, "XABC", false},
    {"Del removes under the cursor", "ABC", 27, {kHome, kDel, kEnter}, "BC", false},
    {"Del at the end does nothing", "ABC", 27, {kDel, kEnter}, "ABC", false},
    {"Backspace at the start does nothing", "ABC", 27, {kHome, kBackspace, kEnter}, "ABC", false},
    {"word left", "CQ DE QZ7XT", 27, {kWordLeft, Ch('X'), kEnter}, "CQ DE XQZ7XT", false},
    {"word left over blanks", "CQ DE  ", 27, {kWordLeft, Ch('X'), kEnter}, "CQ XDE", false},
    {"word left to the start",
     "CQ DE QZ7XT",
     27,
     {kWordLeft, kWordLeft, kWordLeft, kWordLeft, Ch('X'), kEnter},
     "XCQ DE QZ7XT",
     false},
    {"word right", "CQ DE QZ7XT", 27, {kHome, kWordRight, Ch('X'), kEnter}, "CQ XDE QZ7XT", false},
    {"word right to the end",
     "CQ DE QZ7XT",
     27,
     {kHome, kWordRight, kWordRight, kWordRight, Ch('X'), kEnter},
     "CQ DE QZ7XTX",
     false},
    {"no more than maxLen characters", "", 5, Chars("ABCDEFG\r"), "ABCDE", false},
    {"no insert into a full field", "ABCDE", 5, {kHome, Ch('X'), kEnter}, "ABCDE", false},
    {"overwrite in a full field", "ABCDE", 5, {kHome, kIns, Ch('X'), kEnter}, "XBCDE", false},
    {"a longer text is cut to the field", "ABCDEFGH", 5, {kEnter}, "ABCDE", false},
    {"no room at all", "AB", 0, Chars("XY\r"), "", false},
    {"blanks at both ends are removed", "", 27, Chars("  QZ7 XT  \r"), "QZ7 XT", false},
    {"only blanks give the empty text", "", 27, Chars("   \r"), "", false},
    {"emptied field",
     "DL1ABC",
     27,
     {kEnd, kBackspace, kBackspace, kBackspace, kBackspace, kBackspace, kBackspace, kEnter},
     "",
     false},
    {"letters keep their case", "", 27, Chars("dL1aBc\r"), "dL1aBc", false},
    {"code page 866 letters are characters", "", 27, Chars("\x8F\xE0\xF1\r"), "\x8F\xE0\xF1",
     false},
    {"control characters are not typed",
     "AB",
     27,
     {Ch('\t'), Ch('\x01'), Ch('X'), kEnter},
     "ABX",
     false},
};

class EditFieldTest : public FullScreenConsoleTest, public ::testing::WithParamInterface<EditCase> {
 protected:
  void Edit(const std::string& before, int maxLen) {
    text_ = CountedString(before);
    console_.EditField("To Radio : ", 11, 21, maxLen, 0x0E, 0x1F, 0x4F, escaped_, text_);
  }
  bool escaped_ = false;
  CountedString text_;
};

TEST_P(EditFieldTest, KeysGiveTheText) {
  const EditCase& c = GetParam();
  for (const BiosKey key : c.keys) ASSERT_TRUE(pc_.Keyboard().Push(key));
  escaped_ = !c.escaped;
  Edit(c.before, c.maxLen);
  EXPECT_EQ(text_.Str(), c.after);
  EXPECT_EQ(escaped_, c.escaped);
  EXPECT_FALSE(pc_.Keyboard().Available());
}

INSTANTIATE_TEST_SUITE_P(Keys, EditFieldTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EditCase>& caseInfo) {
                           std::string name;
                           for (const char c : std::string(caseInfo.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

using EditFieldScreenTest = EditFieldTest;

TEST_F(EditFieldScreenTest, PromptAndFieldFillTheCallLine) {
  const auto before = Cells();
  Type({kEnter});
  Edit("DL1ABC", 27);
  EXPECT_EQ(Text(11, 21, 11), "To Radio : ");
  EXPECT_EQ(Text(11, 32, 28), "DL1ABC" + std::string(22, ' '));
  for (int column = 21; column <= 31; ++column) EXPECT_EQ(Attr(11, column), 0x0E);
  for (int column = 32; column <= 59; ++column) EXPECT_EQ(Attr(11, column), 0x1F);
  // Nothing past the field changed.
  const auto after = Cells();
  const std::size_t end = 2 * VideoMemory::CellIndex(11, 60);
  EXPECT_TRUE(std::equal(after.begin() + static_cast<std::ptrdiff_t>(end), after.end(),
                         before.begin() + static_cast<std::ptrdiff_t>(end)));
}

// Waits for keys in the platform, looking at the screen each time it rests.
TEST_F(EditFieldScreenTest, TheCursorStandsInTheFieldWhileEditing) {
  struct Step {
    BiosKey key;
    int cursorColumn;   // where the cursor stands before the key
    std::string field;  // the first cells of the field before the key
  };
  const Step steps[] = {
      {kLeft, 38, "DL1ABC  "}, {kBackspace, 37, "DL1ABC  "}, {Ch('x'), 36, "DL1AC   "},
      {kHome, 37, "DL1AxC  "}, {kDel, 32, "DL1AxC  "},       {kEnter, 32, "L1AxC   "},
  };
  std::size_t next = 0;
  clock_.SetWaitHook([&](Micros) {
    if (next >= std::size(steps)) throw std::runtime_error("too many rests");
    const Step& step = steps[next++];
    EXPECT_EQ(pc_.Video().CursorRow(), 11) << next;
    EXPECT_EQ(pc_.Video().CursorColumn(), step.cursorColumn) << next;
    EXPECT_EQ(Text(11, 32, 8), step.field) << next;
    pc_.Keyboard().Push(step.key);
    return true;
  });
  console_.SetTextColour(0x0F);
  Edit("DL1ABC", 27);
  EXPECT_EQ(next, std::size(steps));
  EXPECT_EQ(text_.Str(), "L1AxC");
}

TEST_F(EditFieldScreenTest, TheFieldShowsTheResultAndTheCursorGoesBackToTheWindow) {
  WindowHandle call;
  console_.BuildWindow(call, {.outer = {20, 10, 60, 12},
                              .frame = true,
                              .clear = true,
                              .keep = true,
                              .textAttr = 0x8C,
                              .frameAttr = 0x07,
                              .titleAttr = 0x07,
                              .title = "Enter the call"});
  console_.PresentWindow(call);
  Type({Ch(' '), Ch('Q'), Ch('Z'), Ch(' '), kEnter});
  Edit("DL1ABC", 27);
  EXPECT_EQ(text_.Str(), "QZ");
  EXPECT_EQ(Text(11, 32, 5), "QZ   ");
  EXPECT_EQ(pc_.Video().CursorRow(), 11);
  EXPECT_EQ(pc_.Video().CursorColumn(), 21);

  Type({Ch('X'), kEsc});
  Edit("DL1ABC", 27);
  EXPECT_EQ(Text(11, 32, 8), "DL1ABC  ");
}

TEST_F(EditFieldScreenTest, AControlCharacterInTheTextStandsOutInItsColour) {
  Type({kEnter});
  Edit(std::string("A\x01"
                   "B"),
       27);
  EXPECT_EQ(Attr(11, 32), 0x1F);
  EXPECT_EQ(Attr(11, 33), 0x4F);
  EXPECT_EQ(Char(11, 33), 0x01);
  EXPECT_EQ(Attr(11, 34), 0x1F);
}

TEST_F(EditFieldScreenTest, AFieldRunningOffTheScreenIsCut) {
  for (const BiosKey key : Chars("ABCDEFGHIJ\r")) pc_.Keyboard().Push(key);
  text_ = CountedString("");
  console_.EditField("> ", 25, 72, 20, 0x0E, 0x1F, 0x1F, escaped_, text_);
  EXPECT_EQ(text_.Str(), "ABCDEFGHIJ");
  EXPECT_EQ(Text(25, 72, 9), "> ABCDEFG");
}

}  // namespace
}  // namespace stentor
