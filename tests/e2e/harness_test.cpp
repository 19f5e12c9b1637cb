// The harness itself, on small shell programs: what they print, how they end, the keys and
// answers they get, the alternate screen, resizes and the far end of a line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "key_sequences.h"
#include "line_pty.h"
#include "pty_session.h"
#include "temp_dir.h"

namespace stentor::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

PtyOptions Shell(std::string script) {
  PtyOptions options;
  options.binary = "/bin/sh";
  options.args = {"-c", std::move(script)};
  return options;
}

// As od -An -tx1 prints bytes: " 1b 4f 50".
std::string Hex(std::string_view bytes) {
  std::string hex;
  for (unsigned char byte : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, " %02x", byte);
    hex += digits;
  }
  return hex;
}

// A script that takes the terminal raw, writes `before` (printf format), then shows in hex
// the next `count` bytes it reads, followed by " end".
std::string EchoInputInHex(std::size_t count, std::string_view before = "") {
  return "stty raw -echo; printf '" + std::string(before) +
         "ready'; dd bs=1 count=" + std::to_string(count) +
         " 2>/dev/null | od -An -tx1 -v | tr -d '\\n'; printf ' end'";
}

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(PtySessionScreen, ShowsTextColoursAttributesAndCursor) {
  PtySession s(
      Shell("printf 'R\\033[31mr\\033[0m\\033[1;44mb\\033[0m\\033[5;93mk\\033[0m"
            "\\033[38;5;12mx\\033[48;5;3my\\033[0m\\033[38;2;1;2;3mz\\033[0m\\320\\224"
            "\\033[5;10H\\033[?25l'"));
  ASSERT_EQ(s.WaitForExit(), ExitStatus::Exited(0)) << s.Dump();

  struct Expected {
    int col;
    const char* text;
    int foreground, background;
    bool bold, blink;
  };
  constexpr Expected kCells[] = {
      {1, "R", kDefaultColour, kDefaultColour, false, false},
      {2, "r", 1, kDefaultColour, false, false},
      {3, "b", kDefaultColour, 4, true, false},
      {4, "k", 11, kDefaultColour, false, true},
      {5, "x", 12, kDefaultColour, false, false},
      {6, "y", 12, 3, false, false},
      {7, "z", kRgbColour, kDefaultColour, false, false},
      {8, "Д", kDefaultColour, kDefaultColour, false, false},
      {9, " ", kDefaultColour, kDefaultColour, false, false},
  };
  for (const Expected& e : kCells) {
    SCOPED_TRACE(e.col);
    const Cell cell = s.CellAt(1, e.col);
    EXPECT_EQ(cell.text, e.text);
    EXPECT_EQ(cell.foreground, e.foreground);
    EXPECT_EQ(cell.background, e.background);
    EXPECT_EQ(cell.bold, e.bold);
    EXPECT_EQ(cell.blink, e.blink);
  }
  EXPECT_EQ(s.CellAt(1, 8).character, U'Д');
  EXPECT_EQ(s.Text(1, 1, 8), "RrbkxyzД");
  EXPECT_EQ(s.RowText(1).size(), std::string("RrbkxyzД").size() + 72);
  EXPECT_EQ(s.Cursor(), (Position{5, 10}));
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_EQ(s.PrivateMode(25), false);
  EXPECT_EQ(s.PrivateMode(1049), std::nullopt);
}

TEST(PtySessionScreen, ReadsTheColoursTerminfoWritesForThisTerminal) {
  PtySession s(
      Shell("tput setaf 14; tput setab 1; printf y; tput sgr0; tput blink; tput setaf 8; "
            "tput setab 7; printf z"));
  ASSERT_EQ(s.WaitForExit(), ExitStatus::Exited(0)) << s.Dump();
  const Cell bright = s.CellAt(1, 1);
  EXPECT_EQ(bright.text, "y");
  EXPECT_EQ(bright.foreground, 14);
  EXPECT_EQ(bright.background, 1);
  EXPECT_FALSE(bright.bold);
  const Cell blinking = s.CellAt(1, 2);
  EXPECT_EQ(blinking.text, "z");
  EXPECT_EQ(blinking.foreground, 8);
  EXPECT_EQ(blinking.background, 7);
  EXPECT_TRUE(blinking.blink);
}

TEST(PtySessionProcess, ReportsHowTheProgramEnded) {
  struct Case {
    const char* script;
    ExitStatus status;
  };
  const Case kCases[] = {
      {"exit 0", ExitStatus::Exited(0)},
      {"exit 3", ExitStatus::Exited(3)},
      {"exit 255", ExitStatus::Exited(255)},
      {"kill -TERM $$", ExitStatus::Killed(SIGTERM)},
      {"kill -SEGV $$", ExitStatus::Killed(SIGSEGV)},
  };
  for (const Case& c : kCases) {
    PtySession s(Shell(c.script));
    EXPECT_EQ(s.WaitForExit(), c.status) << c.script;
    EXPECT_FALSE(s.Running());
  }
}

TEST(PtySessionProcess, ProgramThatCannotStartEndsWithAReason) {
  PtyOptions missing;
  missing.binary = "/nonexistent/stentor";
  PtySession noBinary(missing);
  EXPECT_EQ(noBinary.WaitForExit(), ExitStatus::Exited(127));
  EXPECT_THAT(noBinary.RowText(1), HasSubstr("cannot run /nonexistent/stentor"));

  PtyOptions nowhere = Shell("exit 0");
  nowhere.workingDir = "/nonexistent/dir";
  PtySession noDir(nowhere);
  EXPECT_EQ(noDir.WaitForExit(), ExitStatus::Exited(126));
  EXPECT_THAT(noDir.RowText(1), HasSubstr("cannot enter /nonexistent/dir"));
}

TEST(PtySessionProcess, RunsInTheWorkingDirectoryWithTheGivenEnvironment) {
  TempDir dir;
  dir.Write("in.txt", "from the test\r\n");
  PtyOptions options = Shell(
      "pwd; echo \"$TERM\"; echo \"$EXTRA\"; echo \"lang=${LANG-unset}\"; cat in.txt; "
      "printf 'a\\r\\nb' > out.txt");
  options.workingDir = dir.Path();
  options.env = {{"EXTRA", "hello"}, {"LANG", std::nullopt}};
  PtySession s(options);
  ASSERT_EQ(s.WaitForExit(), ExitStatus::Exited(0)) << s.Dump();

  EXPECT_EQ(Trimmed(s.RowText(1)), std::filesystem::canonical(dir.Path()).string());
  EXPECT_EQ(Trimmed(s.RowText(2)), "xterm-256color");
  EXPECT_EQ(Trimmed(s.RowText(3)), "hello");
  EXPECT_EQ(Trimmed(s.RowText(4)), "lang=unset");
  EXPECT_EQ(Trimmed(s.RowText(5)), "from the test");
  EXPECT_EQ(dir.Read("out.txt"), "a\r\nb");
  EXPECT_EQ(dir.Read("missing.txt"), std::nullopt);
}

TEST(PtySessionScreen, AlternateScreenLeavesTheNormalScreenAsItWas) {
  PtySession s(
      Shell("printf 'before\\r\\n'; printf '\\033[?1049h\\033[H'; stty raw -echo; printf 'in alt'; "
            "k=$(dd bs=1 count=1 2>/dev/null); printf '\\033[?1049l'; [ \"$k\" = q ] && exit 7; "
            "exit 1"));
  ASSERT_TRUE(s.WaitUntil([&] { return s.AltScreen() && s.RowText(1).starts_with("in alt"); }))
      << s.Dump();
  EXPECT_EQ(s.PrivateMode(1049), true);

  s.Send("q");
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(7)) << s.Dump();
  EXPECT_FALSE(s.AltScreen());
  EXPECT_EQ(s.PrivateMode(1049), false);
  EXPECT_EQ(Trimmed(s.RowText(1)), "before");
  EXPECT_EQ(s.Cursor(), (Position{2, 1}));
}

TEST(PtySessionInput, KeySequencesReachTheProgramUnchanged) {
  struct Case {
    const char* name;
    std::string sent;
    std::string_view expected;
  };
  const Case kCases[] = {
      {"F1", keys::F(1), "\x1bOP"},
      {"Shift-F2", keys::F(2, keys::kShift), "\x1b[1;2Q"},
      {"Ctrl-F5", keys::F(5, keys::kCtrl), "\x1b[15;5~"},
      {"Alt-F10", keys::F(10, keys::kAlt), "\x1b[21;3~"},
      {"Alt-x", keys::Alt('x'), "\x1bx"},
      {"Ctrl-C", keys::Ctrl('c'), "\x03"},
      {"Ctrl-Left", keys::Cursor('D', keys::kCtrl), "\x1b[1;5D"},
      {"Enter, Backspace, Delete",
       std::string(keys::kEnter) + std::string(keys::kBackspace) + std::string(keys::kDelete),
       "\r\x7f\x1b[3~"},
      {"kitty Alt-x", keys::Kitty('x', keys::kAlt), "\x1b[120;3u"},
      {"kitty Ctrl release",
       keys::Kitty(keys::kKittyLeftControl, keys::kNoMod, keys::KittyEvent::kRelease),
       "\x1b[57442;1:3u"},
      {"click on row 1 column 78", keys::Click(1, 78), "\x1b[<0;78;1M\x1b[<0;78;1m"},
      {"typed UTF-8", "дz", "\xd0\xb4z"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.sent, c.expected);
    PtySession s(Shell(EchoInputInHex(c.expected.size())));
    ASSERT_TRUE(s.WaitForText(1, "ready")) << s.Dump();
    s.Send(c.sent);
    ASSERT_TRUE(s.WaitForText(1, " end")) << s.Dump();
    EXPECT_EQ(Trimmed(s.RowText(1)), "ready" + Hex(c.expected) + " end");
  }
}

TEST(PtySessionInput, TerminalAnswersQueriesLikeARealOne) {
  constexpr std::string_view kDeviceAttributes = "\x1b[?1;2c";
  struct Case {
    const char* name;
    bool kitty;
    const char* query;  // printf format
    std::string answer;
  };
  const Case kCases[] = {
      {"device attributes", false, "\\033[c", std::string(kDeviceAttributes)},
      {"kitty query on xterm", false, "\\033[?u\\033[c", std::string(kDeviceAttributes)},
      {"kitty query on kitty", true, "\\033[?u\\033[c",
       "\x1b[?0u" + std::string(kDeviceAttributes)},
      {"answers in the order asked", true, "\\033[c\\033[?u",
       std::string(kDeviceAttributes) + "\x1b[?0u"},
      {"flags after a push", true, "\\033[>11u\\033[?u", "\x1b[?11u"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PtyOptions options = Shell(EchoInputInHex(c.answer.size(), c.query));
    options.kittyKeyboard = c.kitty;
    PtySession s(options);
    ASSERT_TRUE(s.WaitForText(1, " end")) << s.Dump();
    EXPECT_EQ(Trimmed(s.RowText(1)), "ready" + Hex(c.answer) + " end");
  }
}

TEST(PtySessionInput, KittyFlagStacksBelongToTheirScreens) {
  PtyOptions options = Shell(
      "stty raw -echo; printf '\\033[>1u\\033[?1049h\\033[>11u\\033[>15u\\033[<u'; "
      "printf pushed; dd bs=1 count=1 >/dev/null 2>&1; "
      "printf '\\033[<u\\033[?1049l\\033[=4;2u'; printf done");
  options.kittyKeyboard = true;
  PtySession s(options);
  ASSERT_TRUE(s.WaitForText(1, "pushed")) << s.Dump();
  EXPECT_TRUE(s.AltScreen());
  EXPECT_EQ(s.KittyFlags(), 11u);
  EXPECT_EQ(s.KittyStackDepth(true), 1u);
  EXPECT_EQ(s.KittyStackDepth(false), 1u);

  s.Send("x");
  ASSERT_TRUE(s.WaitForText(1, "done")) << s.Dump();
  EXPECT_EQ(s.KittyStackDepth(true), 0u);
  EXPECT_EQ(s.KittyFlags(), 5u);  // the normal screen's 1, with bit 4 set
}

TEST(PtySessionInput, ResizeReachesTheProgram) {
  PtySession s(
      Shell("trap 'stty size; kill $!; exit 3' WINCH; printf 'ready\\r\\n'; "
            "sleep 30 & wait"));
  ASSERT_TRUE(s.WaitForText(1, "ready")) << s.Dump();
  s.Resize(100, 30);
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(3)) << s.Dump();
  EXPECT_EQ(Trimmed(s.RowText(2)), "30 100");
  EXPECT_EQ(s.Cols(), 100);
  EXPECT_EQ(s.Rows(), 30);
  EXPECT_EQ(s.RowText(2).size(), 100u);
}

TEST(PtySessionScreen, KeepsLinesScrolledOffTheNormalScreen) {
  PtySession s(Shell("i=1; while [ $i -le 30 ]; do echo line$i; i=$((i+1)); done"));
  ASSERT_EQ(s.WaitForExit(), ExitStatus::Exited(0)) << s.Dump();
  EXPECT_THAT(s.Scrollback(),
              ::testing::ElementsAre("line1", "line2", "line3", "line4", "line5", "line6"));
  EXPECT_EQ(Trimmed(s.RowText(1)), "line7");
  EXPECT_EQ(Trimmed(s.RowText(24)), "line30");
}

TEST(PtySessionWaiting, GivesUpAtOnceWhenTheProgramHasEnded) {
  PtySession s(Shell("printf gone"));
  const auto timeout = std::chrono::seconds(60);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(s.WaitForText(1, "never", timeout));
  EXPECT_LT(std::chrono::steady_clock::now() - start, timeout);
  EXPECT_THAT(s.RowText(1), StartsWith("gone"));
  EXPECT_EQ(s.Status(), ExitStatus::Exited(0));
}

TEST(LinePtyTest, CarriesRawBytesBothWays) {
  LinePty line;
  const std::string slave = line.SlavePath();
  PtySession s(Shell("printf '\\000\\033\\377\\r\\n' > " + slave + "; head -c 4 < " + slave +
                     " | od -An -tx1; printf end"));
  s.Attach(line);
  const std::string sent("\0\x1b\xff\r\n", 5);
  ASSERT_TRUE(s.WaitUntil([&] { return line.Received().size() >= sent.size(); })) << s.Dump();
  EXPECT_EQ(line.TakeReceived(), sent);

  line.Write("\x03\r\n\x7f");
  ASSERT_TRUE(s.WaitForText(2, "end")) << s.Dump();
  EXPECT_EQ(Trimmed(s.RowText(1)), Hex("\x03\r\n\x7f"));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
  EXPECT_EQ(line.Received(), "");
}

}  // namespace
}  // namespace stentor::e2e
