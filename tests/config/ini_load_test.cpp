// Opening and loading real files: the DOS line rules, the name lookup, failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "config/ini_file.h"
#include "config/ini_text.h"
#include "platform/dos.h"
#include "support/scratch_dir.h"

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
    {"with any CR a lone LF is part of the line", "[a]\nk=v\r\n", {"[a]\nk=v"}},
    {"LF CR is a line end after an LF", "x\n\ry", {"x\n", "y"}},
    {"no CR at all: LF line ends", "[a]\nk=v\n", {"[a]", "k=v"}},
    {"LF line ends: blank lines kept, no LF after the last", "a\n\nb", {"a", "", "b"}},
    {"LF line ends up to Ctrl-Z, a CR after it counts for nothing",
     "a\nb\x1A"
     "c\r\n",
     {"a", "b"}},
    {"LF line ends keep 255 bytes a line",
     std::string(300, 'x') + "\nnext\n",
     {std::string(255, 'x'), "next"}},
    {"UTF-8 is read as code page 866",
     "[p]\r\nmycall=\xD0\xA3\xD0\x90"
     "3\xD0\x90\r\n",
     {"[p]",
      "mycall=\x93\x80"
      "3\x80"}},
    {"UTF-8 with LF line ends", "[p]\nk=\xD0\x94\xD0\xB0\xD1\x91\n", {"[p]", "k=\x84\xA0\xF1"}},
    {"a byte-order mark is dropped", "\xEF\xBB\xBF[personal]\r\nk=v\r\n", {"[personal]", "k=v"}},
    {"a byte-order mark alone makes ASCII UTF-8", "\xEF\xBB\xBF[a]\nk=v", {"[a]", "k=v"}},
    {"a character code page 866 lacks reads as '?'",
     "k=caf\xC3\xA9 \xF0\x9F\x93\xBB\r\n",
     {"k=caf? ?"}},
    {"UTF-8 lines keep 255 characters",
     [] {
       std::string line;
       for (int i = 0; i < 300; ++i) line += "\xD0\x94";
       return line + "\r\nnext";
     }(),
     {std::string(255, '\x84'), "next"}},
    {"bytes that are not UTF-8 are code page 866 as they stand",
     "k=\x93\x80\xD0\r\n",
     {"k=\x93\x80\xD0"}},
    {"a byte-order mark before bytes that are not UTF-8 stays",
     "\xEF\xBB\xBF\x93\r\n",
     {"\xEF\xBB\xBF\x93"}},
    {"UTF-8 after the Ctrl-Z does not count", "k=\x93\x1A\xD0\x94", {"k=\x93"}},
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

TEST_F(IniLoadTest, NotesWhatItNoticedAboutTheFile) {
  struct Case {
    const char* what;
    std::string bytes;
    bool lf, utf8, mark;
    int unmapped;
  };
  const Case cases[] = {
      {"a DOS file", "[a]\r\nk=\x93\r\n", false, false, false, 0},
      {"LF line ends", "[a]\nk=v\n", true, false, false, 0},
      {"UTF-8", "k=\xD0\x94\r\n", false, true, false, 0},
      {"UTF-8 with a mark and LF", "\xEF\xBB\xBFk=\xC3\xA9\n", true, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.Write("stentor.INI", c.bytes);
    ASSERT_TRUE(ini_.Open("stentor.INI"));
    const IniTextNotes& notes = ini_.Lines().Notes();
    EXPECT_EQ(notes.lfLineEnds, c.lf);
    EXPECT_EQ(notes.utf8, c.utf8);
    EXPECT_EQ(notes.byteOrderMark, c.mark);
    EXPECT_EQ(notes.unmapped, c.unmapped);
    EXPECT_FALSE(notes.cut);
    EXPECT_EQ(IniNoticeLines(notes, "stentor.INI", IniLines::kLimitBytes).empty(),
              !c.lf && !c.utf8);
  }
}

TEST_F(IniLoadTest, OnlyARegularFileIsReadAndNothingElseBlocks) {
  const auto fifo = dir_.Path() / "fifo.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ini_.Open("fifo.ini")) << "a FIFO nobody writes to";
  std::filesystem::create_symlink("/dev/zero", dir_.Path() / "zero.ini");
  EXPECT_FALSE(ini_.Open("zero.ini")) << "a link to a device";
  std::filesystem::create_symlink("/dev/null", dir_.Path() / "null.ini");
  EXPECT_FALSE(ini_.Open("null.ini"));
  EXPECT_EQ(dos_.PendingIo(), 0);

  dir_.Write("real.ini", "[a]\r\nk=linked\r\n");
  std::filesystem::create_symlink(dir_.Path() / "real.ini", dir_.Path() / "link.ini");
  ASSERT_TRUE(ini_.Open("link.ini")) << "a link to a regular file is followed";
  EXPECT_EQ(ini_.ReadString("a", "k"), CountedString("linked"));
}

TEST_F(IniLoadTest, AFileLargerThanTheBoundIsReadUpToItAndSaysSo) {
  const std::string head = "[comport]\r\nport=3\r\n";
  std::string big = head + std::string(IniLines::kLimitBytes - head.size(), ';');
  dir_.Write("stentor.INI", big);
  ASSERT_TRUE(ini_.Open("stentor.INI"));
  EXPECT_FALSE(ini_.Lines().Notes().cut) << "exactly the bound is all of it";
  dir_.Write("stentor.INI", big + "\r\nmore");
  ASSERT_TRUE(ini_.Open("stentor.INI"));
  EXPECT_TRUE(ini_.Lines().Notes().cut);
  EXPECT_EQ(ini_.Lines().Count(), 3) << "the line past the bound is not read";
  EXPECT_EQ(ini_.ReadInteger("comport", "port", 1), 3);
  const auto notices = IniNoticeLines(ini_.Lines().Notes(), "stentor.INI", IniLines::kLimitBytes);
  ASSERT_EQ(notices.size(), 1U);
  EXPECT_NE(notices[0].find("8 MB"), std::string::npos) << notices[0];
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
