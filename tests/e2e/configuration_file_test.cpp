// The configuration file as Linux users have it and as a hostile directory has it: LF line
// ends and UTF-8 read as the DOS file would be, the notices on the program's own screen, and
// files that are not regular files refused at once.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "line_pty.h"
#include "pty_session.h"
#include "stentor_binary.h"
#include "temp_dir.h"

namespace stentor::e2e {
namespace {

// A configuration in the bytes of one encoding, its line ends left to the caller: a macro
// and my call with Cyrillic letters.
struct Encoding {
  std::string mycall;  // "УА3А"
  std::string text1;   // "CQ ДА DE @MYCALL"
};
const Encoding kCp866{
    "\x93\x80"
    "3\x80",
    "CQ \x84\x80 DE @MYCALL"};
const Encoding kUtf8{
    "\xD0\xA3\xD0\x90"
    "3\xD0\x90",
    "CQ \xD0\x94\xD0\x90 DE @MYCALL"};

std::string Configuration(const Encoding& encoding, const std::string& line,
                          std::string_view lineEnd) {
  std::string ini;
  for (const std::string& row :
       {std::string("[text]"), "text1=" + encoding.text1, std::string("[personal]"),
        "mycall=" + encoding.mycall, std::string("[comport]"), "com1=" + line}) {
    ini += row;
    ini += lineEnd;
  }
  return ini;
}

// What a run shows and sends: row 2's call, the notice box's text, and the macro's bytes on
// the line at 1200 baud.
struct RunResult {
  std::string mycall;
  std::string screen;
  std::string macroBytes;
};

RunResult RunWith(const std::string& prefix, const Encoding& encoding, std::string_view lineEnd) {
  LinePty line;
  TempDir dir;
  dir.WriteIni(prefix + Configuration(encoding, line.SlavePath(), lineEnd));
  PtySession s(StentorOptions(dir.Path()));
  s.Attach(line);
  RunResult run;
  EXPECT_TRUE(s.WaitForText(1, "Alt-X eXit") && s.WaitUntil([&] {
    return s.Cursor() == Position{21, 2};
  })) << s.Dump();
  run.mycall = s.Text(2, 70, 4);
  for (int row = 3; row <= 15; ++row) run.screen += s.RowText(row) + "\n";
  s.Send(keys::F(6, keys::kCtrl));
  EXPECT_TRUE(s.WaitForText(2, "COM1:1200")) << s.Dump();
  s.Send(keys::F(1, keys::kAlt));
  EXPECT_TRUE(s.WaitForText(21, "CQ")) << s.Dump();
  s.Send(keys::F(10));
  constexpr std::size_t kMacroAndIdle = 24;
  EXPECT_TRUE(s.WaitUntil([&] { return line.Received().size() >= kMacroAndIdle; })) << s.Dump();
  run.macroBytes = line.Received().substr(0, kMacroAndIdle);
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0)) << s.Dump();
  return run;
}

TEST(ConfigurationFileTest, LfAndUtf8FilesReadAsTheDosFileWithANoticeOnTheScreen) {
  const RunResult dos = RunWith("", kCp866, "\r\n");
  EXPECT_EQ(dos.mycall, "УА3А");
  EXPECT_EQ(dos.screen.find("stentor.INI"), std::string::npos) << "no notice:\n" << dos.screen;
  struct Case {
    const char* what;
    std::string prefix;
    const Encoding& encoding;
    std::string_view lineEnd;
    std::vector<std::string> notices;
  };
  const Case cases[] = {
      {"code page 866, LF", "", kCp866, "\n", {"Linux line ends"}},
      {"UTF-8, CR LF", "", kUtf8, "\r\n", {"is UTF-8"}},
      {"UTF-8, LF", "", kUtf8, "\n", {"Linux line ends", "is UTF-8"}},
      {"UTF-8 with a byte-order mark, LF", "\xEF\xBB\xBF", kUtf8, "\n", {"byte-order mark"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = RunWith(c.prefix, c.encoding, c.lineEnd);
    EXPECT_EQ(run.mycall, dos.mycall);
    EXPECT_EQ(run.macroBytes, dos.macroBytes);
    for (const std::string& notice : c.notices) {
      EXPECT_NE(run.screen.find(notice), std::string::npos) << notice << " in\n" << run.screen;
    }
  }
}

TEST(ConfigurationFileTest, TheNoticeIsOnTheProgramsScreenOnly) {
  TempDir dir;
  dir.WriteIni("[personal]\nmycall=QZ7XT\n[comport]\ncom1=loopback\n");
  PtySession s(StentorOptions(dir.Path()));
  ASSERT_TRUE(s.WaitForScreenText("Linux line ends")) << s.Dump();
  EXPECT_TRUE(s.WaitForText(2, "QZ7XT")) << "the keys are read\n" << s.Dump();
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
  EXPECT_EQ(s.RowText(1).find("Linux"), std::string::npos) << "nothing on the normal screen";
  EXPECT_EQ(s.RowText(2).find("Linux"), std::string::npos) << s.Dump();
}

// In place of stentor.INI, anything but a regular file: the program neither blocks nor
// reads it, and ends as without the file.
TEST(ConfigurationFileTest, WhatIsNotARegularFileIsUnableToOpenAtOnce) {
  struct Case {
    const char* what;
    void (*make)(const std::filesystem::path& ini);
  };
  const Case cases[] = {
      {"a FIFO nobody writes to",
       [](const std::filesystem::path& ini) { ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0); }},
      {"a directory",
       [](const std::filesystem::path& ini) { std::filesystem::create_directory(ini); }},
      {"a link to /dev/urandom",
       [](const std::filesystem::path& ini) {
         std::filesystem::create_symlink("/dev/urandom", ini);
       }},
      {"a link to /dev/zero",
       [](const std::filesystem::path& ini) { std::filesystem::create_symlink("/dev/zero", ini); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.make(dir / TempDir::kIniName);
    PtySession s(StentorOptions(dir.Path()));
    EXPECT_EQ(s.WaitForExit(std::chrono::seconds(2)), ExitStatus::Exited(0)) << s.Dump();
    EXPECT_EQ(s.RowText(1).substr(0, 15), "Stentor for dos") << s.Dump();
    EXPECT_EQ(s.RowText(2).substr(0, 27), "Unable to Open the INI File") << s.Dump();
    EXPECT_EQ(s.RowText(3).find_first_not_of(' '), std::string::npos) << "nothing else:\n"
                                                                      << s.Dump();
  }
}

}  // namespace
}  // namespace stentor::e2e
