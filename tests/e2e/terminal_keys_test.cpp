// Keys as other terminals send them and answers as slow links deliver them: urxvt's
// modifier suffixes reach the speed keys and type nothing else, and the start-up probe's
// answer arriving in two parts is not typed.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "example_config.h"
#include "program_on_line.h"
#include "stentor_binary.h"
#include "tty_framing.h"

namespace stentor::e2e {
namespace {

// The transmit window's first row holds exactly the text: nothing else was queued.
bool TransmitRowIs(PtySession& s, const std::string& text) {
  return s.WaitUntil(
      [&] { return s.Text(21, 2, 20) == text + std::string(20 - text.size(), ' '); });
}

TEST(TerminalKeysTest, UrxvtsCtrlF5Sets300BaudAndItsShiftSuffixTypesNothing) {
  PtyOptions options;
  options.env["TERM"] = "rxvt-unicode-256color";
  ProgramOnLine run(kStentorBinary, ReadBytes(kExampleIni), {}, options);
  PtySession& s = run.Session();
  ASSERT_TRUE(run.FirstScreen()) << s.Dump();
  s.Send("\x1b[15^");  // Ctrl-F5
  ASSERT_TRUE(s.WaitForText(2, "COM1:300")) << s.Dump();
  const auto framing = ReadTtyFraming(run.Line().MasterFd());
  ASSERT_TRUE(framing.has_value());
  EXPECT_EQ(framing->speed, 300U);
  s.Send("\x1b[23$");  // Shift-F11
  s.Send("\x1b[11^");  // Ctrl-F1
  ASSERT_TRUE(s.WaitForText(2, "COM1: 45")) << s.Dump();
  s.Send("K");
  EXPECT_TRUE(TransmitRowIs(s, "K")) << s.Dump();
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
}

TEST(TerminalKeysTest, TheProbesAnswerSplitAcrossTwoWrites200MsApartTypesNothing) {
  PtyOptions options;
  options.answerQueries = false;  // the test answers, in two parts
  ProgramOnLine run(kStentorBinary, ReadBytes(kExampleIni), {}, options);
  PtySession& s = run.Session();
  ASSERT_TRUE(s.WaitUntil([&] {
    return s.RawOutput().find("\x1b[?u\x1b[c") != std::string::npos &&
           s.Cursor() == Position{21, 2};
  })) << s.Dump();
  s.Send("\x1b[?");
  s.PumpFor(std::chrono::milliseconds(200));  // the gap a slow link leaves between the parts
  s.Send("0u\x1b[?62;22c");
  ASSERT_TRUE(s.WaitUntil([&] { return s.RawOutput().find("\x1b[>31u") != std::string::npos; }))
      << "the answer was read as the keyboard protocol's\n"
      << s.Dump();
  s.Send("K");
  EXPECT_TRUE(TransmitRowIs(s, "K")) << s.Dump();
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
}

// Ctrl-T, the alternative for F10, keys the transmitter: the queue goes out, then the idle
// code. A binding of the configuration replaces it, and a key it does not know is noticed.
TEST(TerminalKeysTest, AnAlternativeKeyForF10KeysTheLine) {
  struct Case {
    const char* what;
    std::string keysSection;
    std::string key;
    std::string notice;
  };
  const Case cases[] = {
      {"the default", "", "\x14", ""},
      {"a binding", "[keys]\r\nptt=ctrl-p\r\nbogus=f1\r\n", "\x10", "\"bogus\" is no key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramOnLine run(kStentorBinary, c.keysSection + ReadBytes(kExampleIni));
    PtySession& s = run.Session();
    ASSERT_TRUE(run.FirstScreen()) << s.Dump();
    if (!c.notice.empty()) {
      EXPECT_TRUE(s.WaitForScreenText(c.notice)) << s.Dump();
    }
    if (c.key != "\x14") {
      s.Send("\x14");
      EXPECT_TRUE(s.WaitUntil([&] { return s.Text(21, 2, 1) == "■"; }))
          << "Ctrl-T is a typed key again\n"
          << s.Dump();
      s.Send(keys::kDelete);
    }
    s.Send(keys::F(6, keys::kCtrl));
    ASSERT_TRUE(s.WaitForText(2, "COM1:1200")) << s.Dump();
    s.Send("RY");
    ASSERT_TRUE(TransmitRowIs(s, "RY")) << s.Dump();
    s.Send(c.key);
    EXPECT_TRUE(s.WaitUntil([&] { return run.Line().Received().size() >= 6; })) << s.Dump();
    EXPECT_TRUE(s.WaitForText(17, "RY")) << "sent, as F10 sends it\n" << s.Dump();
    s.Send(keys::Alt('x'));
    EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
  }
}

}  // namespace
}  // namespace stentor::e2e
