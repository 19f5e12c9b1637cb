// Opening and loading real files: the DOS line rules, the name lookup, failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/ini_file.h"
#include "support/scratch_dir.h"
#include "platform/dos.h"

namespace stentor {
namespace {

class IniLoadTest : public ::testing::Test {
 protected:
  std::vector<std::string> StoredLines() const {
    std::vector<std::string> lines;
    for (int n = 1; n <= ini_.Lines().Count(); ++n) lines.push_back(ini_.Lines().GetLine(n).Str());
    return lines;
  }

  testing::ScratchDir dir_;
  Dos dos_{dir_.Path()};
  IniFile ini_{dos_};
};

struct LoadCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

const LoadCase kLoadCases[] = {
    {"an empty file", "", {}},
    {"CR LF line ends", "[a]\r\nk=v\r\n", {"[a]", "k=v"}},
    {"CR line ends", "[a]\rk=v\r", {"[a]", "k=v"}},
    {"a lone LF is part of the line", "[a]\nk=v\n", {"[a]\nk=v\n"}},
    {"LF CR is a line end after an LF", "x\n\ry", {"x\n", "y"}},
    {"no line end after the last line", "a\r\nb", {"a", "b"}},
    {"blank lines are kept as empty lines", "a\r\n\r\n\r\nb\r\n", {"a", "", "", "b"}},
    {"Ctrl-Z ends the file",
     "a\r\nb\x1A"
     "c\r\nd\r\n",
     {"a", "b"}},
    {"Ctrl-Z at the start of a line",
     "a\r\n\x1A"
     "b",
     {"a"}},
    {"NUL and other bytes are kept",
     std::string("a\0b\t\xFF\r\n", 7),
     {std::string("a\0b\t\xFF", 5)}},
    {"a 300-character line keeps 255 and the next line follows",
     std::string(300, 'x') + "\r\nnext\r\n",
     {std::string(255, 'x'), "next"}},
};

TEST_F(IniLoadTest, StoresTheLinesAsDosReadsThem) {
  for (const LoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.what);
    dir_.Write("stentor.INI", c.bytes);
    ASSERT_TRUE(ini_.Open("stentor.INI"));
    EXPECT_EQ(StoredLines(), c.lines);
  }
}

TEST_F(IniLoadTest, KeepsTheFirst8192Lines) {
  std::string text = "[comport]\r\n";
  for (int n = 2; n <= 8192; ++n) text += "; filler\r\n";
  dir_.Write("stentor.INI", text + "port=3\r\n");
  ASSERT_TRUE(ini_.Open("stentor.INI"));
  EXPECT_EQ(ini_.Lines().Count(), 8192);
  EXPECT_EQ(ini_.ReadInteger("comport", "port", 1), 1);

  dir_.Write("stentor.INI", text.substr(0, text.size() - 10) + "port=3\r\n");  // on line 8192
  ASSERT_TRUE(ini_.Open("stentor.INI"));
  EXPECT_EQ(ini_.FindKey("comport", "port"), 8192);
  EXPECT_EQ(ini_.ReadInteger("comport", "port", 1), 3);
}

TEST_F(IniLoadTest, AnEmptyFileGivesEmptyTextsAndDefaults) {
  dir_.Write("stentor.INI", "");
  ASSERT_TRUE(ini_.Open("stentor.INI"));
  EXPECT_TRUE(ini_.Opened());
  EXPECT_EQ(ini_.ReadString("personal", "mycall"), CountedString());
  EXPECT_EQ(ini_.ReadInteger("comport", "port", 1), 1);
}

TEST_F(IniLoadTest, AFailedOpenChangesNothingAndLeavesNoCodePending) {
  dir_.Write("first.ini", "[a]\r\nk=1\r\n");
  ASSERT_TRUE(ini_.Open("first.ini"));
  EXPECT_FALSE(ini_.Open("missing.ini"));
  EXPECT_EQ(dos_.PendingIo(), 0);
  EXPECT_EQ(ini_.FileName(), CountedString("first.ini"));
  EXPECT_EQ(ini_.ReadString("a", "k"), CountedString("1"));

  std::filesystem::create_directory(dir_.Path() / "adir");
  EXPECT_FALSE(ini_.Open("adir"));
  EXPECT_EQ(dos_.PendingIo(), 0);

  dir_.Write("second.ini", "[b]\r\nk=2\r\n");
  ASSERT_TRUE(ini_.Open("second.ini"));
  EXPECT_EQ(ini_.FileName(), CountedString("second.ini"));
  EXPECT_EQ(ini_.ReadString("a", "k"), CountedString());
  EXPECT_EQ(ini_.ReadString("b", "k"), CountedString("2"));
}

TEST_F(IniLoadTest, FindsTheFileAsDosWouldWhateverTheCaseOfItsName) {
  dir_.Write("STENTOR.INI", "[personal]\r\nmycall=UPPER\r\n");
  ASSERT_TRUE(ini_.Open("stentor.INI"));
  EXPECT_EQ(ini_.ReadString("personal", "mycall"), CountedString("UPPER"));

  dir_.Write("stentor.INI", "[personal]\r\nmycall=EXACT\r\n");
  ASSERT_TRUE(ini_.Open("stentor.INI"));
  EXPECT_EQ(ini_.ReadString("personal", "mycall"), CountedString("EXACT"));
}

TEST_F(IniLoadTest, AReadErrorEndsTheProgramWithTheRunTimeErrorReport) {
  // The process's own memory file opens but cannot be read at offset 0.
  try {
    ini_.Open("/proc/self/mem");
    FAIL() << "the program did not end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, dos_error::kDiskReadError);
    EXPECT_EQ(end.report, "Runtime error 100 at LoadLines.");
  }
}

}  // namespace
}  // namespace stentor
