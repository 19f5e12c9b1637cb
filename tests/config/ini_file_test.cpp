#include "config/ini_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace stentor {
namespace {

// An IniFile whose lines are given directly, as Open would have stored them.
class IniFileTest : public ::testing::Test {
 protected:
  void Store(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) ini_.Lines().AddLine(CountedString(line));
  }

  Dos dos_{"/nonexistent"};
  IniFile ini_{dos_};
};

struct LookupCase {
  const char* what;
  std::vector<std::string> lines;
  const char* section;
  const char* key;
  std::optional<std::string> value;  // nothing: the key is not found
};

const LookupCase kLookupCases[] = {
    {"mixed case names, the value untrimmed",
     {"[Text]", "TEXT1 = hello"},
     "text",
     "text1",
     " hello"},
    {"names asked with spaces and in capitals", {"[text]", "text1=v"}, " TEXT ", " Text1 ", "v"},
    {"nothing after the equals sign", {"[personal]", "dxcall="}, "personal", "dxcall", ""},
    {"a semicolon after a value is part of it",
     {"[personal]", "mycall=abc ;home"},
     "personal",
     "mycall",
     "abc ;home"},
    {"further equals signs are part of the value", {"[s]", "k=a=b"}, "s", "k", "a=b"},
    {"a comment line", {"[personal]", ";mycall=x"}, "personal", "mycall", std::nullopt},
    {"a comment line after spaces",
     {"[personal]", "   ;mycall=x", "mycall=y"},
     "personal",
     "mycall",
     "y"},
    {"spaces around the key", {"[personal]", "  MyCall  =X"}, "personal", "mycall", "X"},
    {"a key line that starts with a tab",
     {"[personal]", "\tmycall=X"},
     "personal",
     "mycall",
     std::nullopt},
    {"a tab after the key", {"[personal]", "mycall\t=X"}, "personal", "mycall", std::nullopt},
    {"a space after the opening bracket",
     {"[ personal]", "mycall=X"},
     "personal",
     "mycall",
     std::nullopt},
    {"the same header asked with the space",
     {"[ personal]", "mycall=X"},
     " personal",
     "mycall",
     std::nullopt},  // the name asked for is trimmed; the header keeps its space
    {"spaces around the whole header", {"  [personal]  ", "mycall=X"}, "personal", "mycall", "X"},
    {"a header with a comment after it is no header",
     {"[personal]", "[other] ;note", "mycall=X"},
     "personal",
     "mycall",
     "X"},
    {"nor does it start its section", {"[other] ;note", "k=1"}, "other", "k", std::nullopt},
    {"a lone bracket does not end the section",
     {"[personal]", "[", "mycall=X"},
     "personal",
     "mycall",
     "X"},
    {"the next header ends the section",
     {"[personal]", "[next]", "mycall=X"},
     "personal",
     "mycall",
     std::nullopt},
    {"a comment does not end the section",
     {"[personal]", "; [next]", "", "mycall=X"},
     "personal",
     "mycall",
     "X"},
    {"the second section of a name is not searched",
     {"[personal]", "myname=A", "[personal]", "mycall=X"},
     "personal",
     "mycall",
     std::nullopt},
    {"the first of two keys wins",
     {"[personal]", "mycall=first", "MYCALL=second"},
     "personal",
     "mycall",
     "first"},
    {"a key before the first header",
     {"mycall=X", "[personal]"},
     "personal",
     "mycall",
     std::nullopt},
    {"a line without an equals sign", {"[personal]", "mycall"}, "personal", "mycall", std::nullopt},
    {"the empty header names the empty section", {"[]", "k=v"}, "", "k", "v"},
    {"other alphabets match exactly only", {"[\x8F\x8E]", "k=v"}, "\xAF\xAE", "k", std::nullopt},
    {"a byte above 127 matches itself", {"[\x8F\x8E]", "k=v"}, "\x8F\x8E", "k", "v"},
    {"values keep their case", {"[s]", "k=MixedCase"}, "S", "K", "MixedCase"},
};

TEST_F(IniFileTest, LooksUpKeysAsTheFileFormatSays) {
  for (const LookupCase& c : kLookupCases) {
    SCOPED_TRACE(c.what);
    IniFile ini(dos_);
    for (const std::string& line : c.lines) ini.Lines().AddLine(CountedString(line));
    const std::int32_t line = ini.FindKey(c.section, c.key);
    EXPECT_EQ(line != 0, c.value.has_value());
    EXPECT_EQ(ini.ReadString(c.section, c.key).Str(), c.value.value_or(""));
  }
}

TEST_F(IniFileTest, FindKeyAndFindSectionGiveLineNumbers) {
  Store({"; top", "[a]", "x=1", "[b]", "y=2", "[a]", "z=3"});
  EXPECT_EQ(ini_.FindSection("a", 1), 2);
  EXPECT_EQ(ini_.FindSection("A", 3), 6);
  EXPECT_EQ(ini_.FindSection("a", 6), 6);
  EXPECT_EQ(ini_.FindSection("a", 7), 0);
  EXPECT_EQ(ini_.FindSection("b", std::numeric_limits<std::int32_t>::min()), 4);
  EXPECT_EQ(ini_.FindSection("missing", 1), 0);
  EXPECT_EQ(ini_.FindKey("b", "y"), 5);
  EXPECT_EQ(ini_.FindKey("a", "z"), 0);
}

TEST_F(IniFileTest, ReadsNothingBeforeOpenAndFromAnEmptyFile) {
  EXPECT_EQ(ini_.ReadString("text", "text1"), CountedString());
  EXPECT_EQ(ini_.ReadInteger("comport", "port", 1), 1);
  EXPECT_EQ(ini_.ReadReal("comport", "port", 2.5), 2.5);
  EXPECT_EQ(ini_.FindSection("", 1), 0);
  EXPECT_FALSE(ini_.Opened());
  EXPECT_EQ(ini_.FileName(), CountedString());
}

struct LineCase {
  const char* line;
  const char* key;
  const char* value;
  bool commentOrBlank;
  bool header;
};

constexpr LineCase kLineCases[] = {
    {"", "", "", true, false},
    {"    ", "", "", true, false},
    {" ; note", "", "", true, false},
    {";k=v", ";k", "v", true, false},
    {"\t;x", "", "", false, false},  // a tab is not trimmed, so this is no comment
    {" k = v ", " k ", " v ", false, false},
    {"k==", "k", "=", false, false},
    {"=v", "", "v", false, false},
    {"[s]", "", "", false, true},
    {"  [s]  ", "", "", false, true},
    {"[]", "", "", false, true},
    {"[", "", "", false, false},
    {"]", "", "", false, false},
    {"[s] ;c", "", "", false, false},
    {"[a=b]", "[a", "b]", false, true},
    {"[s]\t", "", "", false, false},
};

TEST(IniFileLine, SplitsAndClassifiesLines) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(std::string("\"") + c.line + "\"");
    EXPECT_EQ(IniFile::KeyPart(c.line), CountedString(c.key));
    EXPECT_EQ(IniFile::ValuePart(c.line), CountedString(c.value));
    EXPECT_EQ(IniFile::IsCommentOrBlank(c.line), c.commentOrBlank);
    EXPECT_EQ(IniFile::IsSectionHeader(c.line), c.header);
  }
}

constexpr std::int32_t kFallback = 77;
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

struct NumberCase {
  const char* value;
  std::int32_t integer;
};

constexpr NumberCase kNumberCases[] = {
    {"3", 3},
    {" 3", 3},
    {"   -3", -3},
    {"3 ", kFallback},
    {"three", kFallback},
    {"2.5", 3},
    {"2.4", 2},
    {"2.6", 3},
    {"-2.5", -3},
    {"-2.4", -2},
    {"0.5", 1},
    {"-0.5", -1},
    {"1E1", 10},
    {"1e1", 10},
    {"1e+2", 100},
    {"25e-1", 3},
    {"1e-400", 0},
    {".5", 1},
    {"5.", 5},
    {".", 0},
    {"-.", 0},
    {"+7", 7},
    {"007", 7},
    {"1e", kFallback},
    {"1e+", kFallback},
    {"e5", kFallback},
    {".e5", 0},
    {"", kFallback},
    {" ", kFallback},
    {"+", kFallback},
    {"-", kFallback},
    {"--1", kFallback},
    {"+-1", kFallback},
    {"+ 1", kFallback},
    {"1.2.3", kFallback},
    {"1e2.5", kFallback},
    {"1,5", kFallback},
    {"0x10", kFallback},
    {"\t3", kFallback},
    {"3\t", kFallback},
    {"inf", kFallback},
    {"nan", kFallback},
    {"2147483647", kMax32},
    {"2147483647.4", kMax32},
    {"2147483647.5", kFallback},
    {"2147483648", kFallback},
    {"-2147483648", kMin32},
    {"-2147483648.5", kFallback},
    {"-2147483649", kFallback},
    {"65537", 65537},
    {"1e400", kFallback},
    {"-1e400", kFallback},
    {"99999999999999999999999999999999999999999", kFallback},
};

TEST_F(IniFileTest, ReadIntegerTakesTheWholeValueAndRoundsHalvesAwayFromZero) {
  for (const NumberCase& c : kNumberCases) {
    SCOPED_TRACE(std::string("\"") + c.value + "\"");
    IniFile ini(dos_);
    ini.Lines().AddLine("[comport]");
    ini.Lines().AddLine(CountedString(std::string("port=") + c.value));
    EXPECT_EQ(ini.ReadInteger("comport", "port", kFallback), c.integer);
  }
}

struct RealCase {
  const char* value;
  double real;
};

constexpr double kRealFallback = -1.25;

constexpr RealCase kRealCases[] = {
    {".5", 0.5},           {"5.", 5.0}, {"-0.25e2", -25.0},     {"+1.5E-1", 0.15},
    {" 12", 12.0},         {".", 0.0},  {"12 ", kRealFallback}, {"", kRealFallback},
    {"e1", kRealFallback},
};

TEST_F(IniFileTest, ReadRealGivesTheNumberOrTheDefault) {
  for (const RealCase& c : kRealCases) {
    SCOPED_TRACE(std::string("\"") + c.value + "\"");
    IniFile ini(dos_);
    ini.Lines().AddLine("[s]");
    ini.Lines().AddLine(CountedString(std::string("k=") + c.value));
    EXPECT_DOUBLE_EQ(ini.ReadReal("s", "k", kRealFallback), c.real);
  }
}

TEST_F(IniFileTest, ANumberMissingOrInAMissingSectionGivesTheDefault) {
  Store({"[comport]", "other=5"});
  EXPECT_EQ(ini_.ReadInteger("comport", "port", -4), -4);
  EXPECT_EQ(ini_.ReadInteger("nosuch", "other", 9), 9);
  EXPECT_EQ(ini_.ReadInteger("comport", "other", 9), 5);
}

}  // namespace
}  // namespace stentor
