#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "pty_session.h"
#include "stentor_binary.h"
#include "temp_dir.h"

namespace stentor::e2e {
namespace {

// The PC colour (1 blue, 4 red, 8-15 bright) that a cell's terminal colour stands for: the
// terminal's palette counts red as 1 and blue as 4; bright colours drawn as bold count 8-15.
int PcColour(int terminalColour) {
  if (terminalColour < 0 || terminalColour > 15) return terminalColour;
  return (terminalColour & 0x0A) | (terminalColour & 1) << 2 | (terminalColour & 4) >> 2;
}

int Foreground(const Cell& cell) {
  const bool boldLow = cell.bold && cell.foreground >= 0 && cell.foreground < 8;
  return PcColour(boldLow ? cell.foreground + 8 : cell.foreground);
}

class ProgramScreenTest : public ::testing::Test {
 protected:
  ProgramScreenTest() { dir_.CopyIn(kExampleIni, TempDir::kIniName); }

  PtySession& Start(PtyOptions options) {
    session_.emplace(std::move(options));
    return *session_;
  }
  PtySession& Start() { return Start(StentorOptions(dir_.Path())); }
  // The whole first screen is drawn: the last row written and the cursor in the transmit
  // window.
  bool Up(PtySession& s) {
    return s.WaitForText(1, "Alt-X eXit") && s.WaitForText(25, "F1-DXcall F2-MyCall") &&
           s.WaitUntil([&] {
             return s.Cursor() == Position{21, 2};
           });
  }

  TempDir dir_;
  std::optional<PtySession> session_;
};

TEST_F(ProgramScreenTest, StatusRowsAndWindowsAsLaidOut) {
  PtySession& s = Start();
  ASSERT_TRUE(Up(s)) << s.Dump();
  EXPECT_TRUE(s.AltScreen());
  EXPECT_EQ(s.Text(1, 1, 7), ">>   <<");
  // The example configuration turns unshift on space on: USOS stands between the labels.
  EXPECT_EQ(s.Text(1, 20, 61), "   USOS   F3-RUS  F4-ASCII    F9-LogOn  F10-PTT    Alt-X eXit");
  EXPECT_EQ(s.Text(2, 3, 8), "to Radio");
  EXPECT_EQ(s.Text(2, 45, 13), "COM1: 45 BAUD");
  EXPECT_EQ(s.Text(2, 62, 7), "my call");
  EXPECT_EQ(s.Text(2, 70, 5), "QZ7XT");
  EXPECT_EQ(s.Text(25, 1, 21), "  F1-DXcall F2-MyCall");
  EXPECT_EQ(s.Text(3, 34, 14), "RTTY Rx Window");
  EXPECT_EQ(s.Text(16, 30, 21), "RTTY OnLine TX Window");
  EXPECT_EQ(s.Text(20, 34, 14), "RTTY Tx Window");
  EXPECT_EQ(s.Text(3, 1, 3), "╒══");
  EXPECT_EQ(s.Text(3, 80, 1), "╕");
  EXPECT_EQ(s.Text(4, 1, 1), "│");
  EXPECT_EQ(s.Text(15, 1, 2), "╘═");
  EXPECT_EQ(s.Text(15, 80, 1), "╛");
  struct Colours {
    int row, col, fg, bg;
  };
  for (const Colours& c :
       {Colours{1, 1, 0, 7}, Colours{1, 3, 10, 7}, Colours{1, 78, 4, 7}, Colours{1, 64, 4, 7},
        Colours{2, 3, 2, 0}, Colours{2, 70, 12, 0}, Colours{3, 34, 7, 1}, Colours{4, 2, 14, 1},
        Colours{16, 30, 2, 0}, Colours{20, 34, 7, 0}, Colours{25, 1, 0, 7}}) {
    const Cell cell = s.CellAt(c.row, c.col);
    EXPECT_EQ(Foreground(cell), c.fg) << c.row << "," << c.col << "\n" << s.Dump();
    EXPECT_EQ(PcColour(cell.background), c.bg) << c.row << "," << c.col;
  }
  EXPECT_EQ(s.Cursor(), (Position{21, 2})) << "the cursor stands in the transmit window";
}

TEST_F(ProgramScreenTest, ClockRunsOncePerSecond) {
  PtySession& s = Start();
  ASSERT_TRUE(Up(s)) << s.Dump();
  const std::regex clock("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]");
  ASSERT_TRUE(s.WaitUntil([&] { return std::regex_match(s.Text(2, 34, 8), clock); })) << s.Dump();
  const std::string first = s.Text(2, 34, 8);
  ASSERT_TRUE(s.WaitUntil([&] { return s.Text(2, 34, 8) != first; }, std::chrono::seconds(3)));
  EXPECT_TRUE(std::regex_match(s.Text(2, 34, 8), clock));
  EXPECT_EQ(s.Text(1, 10, 4), "CPS:");
}

TEST_F(ProgramScreenTest, AltXEndsWithZeroAndTheTitleStaysAboveThePrompt) {
  PtySession& s = Start();
  ASSERT_TRUE(Up(s)) << s.Dump();
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
  EXPECT_FALSE(s.AltScreen());
  EXPECT_EQ(s.RowText(1).substr(0, 15), "Stentor for dos");
  EXPECT_EQ(s.Cursor(), (Position{2, 1}));
  EXPECT_NE(s.PrivateMode(1049), std::optional<bool>(true));
  EXPECT_NE(s.PrivateMode(1000), std::optional<bool>(true)) << "mouse reporting is off again";
}

TEST_F(ProgramScreenTest, ClickOnTheExitMarkEndsWithZero) {
  PtySession& s = Start();
  ASSERT_TRUE(Up(s)) << s.Dump();
  s.Send(keys::Click(1, 77));
  s.Send(keys::Click(5, 40));
  s.Send(keys::Click(1, 78));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
  EXPECT_FALSE(s.AltScreen());
}

TEST_F(ProgramScreenTest, CtrlCEndsWith255AndRestoresTheTerminal) {
  struct Case {
    bool kitty;
    std::string keys;
  };
  for (const Case& c :
       {Case{false, std::string(keys::kCtrlC)}, Case{true, keys::Kitty('c', keys::kCtrl)}}) {
    PtyOptions options = StentorOptions(dir_.Path());
    options.kittyKeyboard = c.kitty;
    PtySession& s = Start(options);
    ASSERT_TRUE(Up(s)) << s.Dump();
    if (c.kitty) {
      ASSERT_TRUE(s.WaitUntil([&] { return s.KittyFlags() != 0; }));
    }
    s.Send(c.keys);
    EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(255)) << "kitty " << c.kitty;
    EXPECT_FALSE(s.AltScreen());
    EXPECT_EQ(s.KittyStackDepth(true), 0u);
    EXPECT_EQ(s.KittyStackDepth(false), 0u);
  }
}

TEST_F(ProgramScreenTest, HelpRowFollowsHeldCtrlAndAltOnAKittyTerminal) {
  PtyOptions options = StentorOptions(dir_.Path());
  options.kittyKeyboard = true;
  PtySession& s = Start(options);
  ASSERT_TRUE(Up(s)) << s.Dump();
  ASSERT_TRUE(s.WaitUntil([&] { return s.KittyFlags() != 0; }))
      << "the program asks for key reports";
  s.Send(keys::Kitty(keys::kKittyLeftControl, keys::kCtrl));
  EXPECT_TRUE(s.WaitForText(25, "Ctrl-F1(45)")) << s.Dump();
  s.Send(keys::Kitty(keys::kKittyLeftAlt, keys::kCtrl | keys::kAlt));
  EXPECT_TRUE(s.WaitForText(25, "Alt-F1(CQ DE QZ7XT)")) << s.Dump();
  s.Send(keys::Kitty(keys::kKittyLeftAlt, keys::kCtrl, keys::KittyEvent::kRelease));
  s.Send(keys::Kitty(keys::kKittyLeftControl, keys::kNoMod, keys::KittyEvent::kRelease));
  EXPECT_TRUE(s.WaitForText(25, "F1-DXcall F2-MyCall")) << s.Dump();
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
  EXPECT_EQ(s.KittyStackDepth(true), 0u);
}

TEST_F(ProgramScreenTest, EndSignalsRestoreTheTerminal) {
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1}) {
    PtySession& s = Start();
    ASSERT_TRUE(Up(s)) << s.Dump();
    ::kill(s.Pid(), signal);
    const auto status = s.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 128 + signal);
    EXPECT_FALSE(s.AltScreen());
  }
}

TEST_F(ProgramScreenTest, ASmallTerminalShowsANoticeUntilItIsLargeEnough) {
  PtyOptions options = StentorOptions(dir_.Path());
  options.cols = 60;
  options.rows = 20;
  PtySession& s = Start(options);
  ASSERT_TRUE(s.WaitForScreenText("80")) << s.Dump();
  s.Resize(80, 25);
  EXPECT_TRUE(Up(s)) << s.Dump();
  EXPECT_EQ(s.Text(2, 70, 5), "QZ7XT");
}

TEST(MissingIniTest, TitleAndMessageOnTheNormalScreenAndExitZero) {
  TempDir empty;
  PtySession s(StentorOptions(empty.Path()));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
  EXPECT_FALSE(s.AltScreen());
  EXPECT_EQ(s.RowText(1).substr(0, 15), "Stentor for dos");
  EXPECT_EQ(s.RowText(2).substr(0, 27), "Unable to Open the INI File");
  EXPECT_EQ(s.RawOutput().find("\x1b[?1049h"), std::string::npos) << "never left the normal screen";
}

TEST(ArgumentsTest, VersionHelpAndUsage) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string_view text;
  };
  for (const Case& c : {Case{{"--version"}, 0, "stentor "}, Case{{"--help"}, 0, "usage: stentor"},
                        Case{{"--bogus"}, 2, "usage: stentor"}}) {
    TempDir dir;
    PtySession s(StentorOptions(dir.Path(), c.args));
    EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(c.code)) << c.args[0];
    EXPECT_NE(s.RowText(1).find(c.text), std::string::npos) << s.Dump();
  }
}

}  // namespace
}  // namespace stentor::e2e
