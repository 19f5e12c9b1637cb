#pragma once

// End-to-end harness: a program running in a pseudo-terminal whose output is read through
// libvterm, a real terminal emulator, as the user's terminal would show it.
//
//   TempDir dir;
//   dir.CopyIn(kExampleIni, TempDir::kIniName);   // or dir.WriteIni("...\r\n...")
//   PtySession s(StentorOptions(dir.Path()));      // stentor_binary.h; 80 x 25, xterm-256color
//   ASSERT_TRUE(s.WaitForText(1, "Alt-X eXit")) << s.Dump();
//   EXPECT_EQ(s.CellAt(1, 78).foreground, 4);      // red X on light grey
//   EXPECT_EQ(s.CellAt(1, 78).background, 7);
//   s.Send(keys::Alt('x'));
//   EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
//   EXPECT_FALSE(s.AltScreen());
//
// Rows and columns count from 1, as the program's screen layout does (row 1 column 78 is
// the X of "eXit"). A cell's colours are palette indexes as the program wrote them: 0-7 for
// SGR 30-37/40-47, 8-15 for 90-97/100-107 (what ncurses writes for bright colours on
// xterm-256color), the index of `38;5;n`; kDefaultColour where it set none. `bold` and `blink`
// are SGR 1 and 5 only.
//
// Waiting: nothing here sleeps. WaitUntil reads the program's output as it comes and checks
// the predicate after every read; it returns as soon as the predicate holds, and gives up
// early when the program has ended and all its output is read (nothing can change any more).
// The timeout only stops a broken program from hanging the test: keep the default (10 s)
// unless a test really waits longer, and always check the result:
//   ASSERT_TRUE(s.WaitUntil([&] { return s.Cursor() == Position{21, 2}; })) << s.Dump();
//
// Terminal answers: libvterm answers what xterm answers (device attributes `CSI c`, cursor
// position `CSI 6n`, ...); the answers go back to the program as a terminal's would. With
// PtyOptions::kittyKeyboard the terminal also speaks the kitty keyboard protocol: it answers
// `CSI ? u` with the current flags (before the answer to a following `CSI c`) and keeps the
// flag stacks that `CSI > f u`, `CSI < n u` and `CSI = f ; m u` change, one stack for the
// normal and one for the alternate screen, as kitty does. Without it `CSI ? u` goes unanswered,
// as on xterm. With PtyOptions::answerQueries off no answer is sent: the test plays them.
//
// Modes: AltScreen() is libvterm's alternate-screen state (`CSI ?1049h/l`, `?1047`, `?47`).
// PrivateMode(n) is the last `CSI ? n h` (true) or `CSI ? n l` (false) the program wrote for
// any n, also modes libvterm ignores (?1036 metaSendsEscape, ?1006 SGR mouse, ?2004, ...);
// nothing when it never wrote one. RawOutput() is everything the program wrote.
//
// Screens: libvterm keeps the normal screen while the alternate one is shown, so once the
// program leaves the alternate screen, RowText shows the normal screen again as it was (the
// title line above the prompt). Lines scrolled off the top of the normal screen are in
// Scrollback(), oldest first.
//
// Keys: Send() writes bytes to the terminal's input exactly as given. Wait for the screen that
// shows the program is ready before sending: until the program sets its terminal raw, the
// pty's line discipline echoes and buffers what is typed, as a real terminal's would.
// key_sequences.h has the bytes that real terminals send (keys::F(10), keys::Alt('x'),
// keys::Kitty(...), keys::Click(1, 78), ...). Typed text is sent as UTF-8.
//
// Resize: Resize(cols, rows) sets the pty's window size (TIOCSWINSZ), upon which the kernel
// sends SIGWINCH to the program's foreground process group as for a real terminal, and
// resizes the emulated screen.
//
// The serial line's far end is a LinePty (line_pty.h); Attach() it so that the session's
// waits also collect what the program sends on the line:
//   LinePty line;
//   dir.WriteIni("[comport]\r\nport=1\r\ncom1=" + line.SlavePath() + "\r\n");
//   PtySession s(StentorOptions(dir.Path()));  s.Attach(line);
//   ASSERT_TRUE(s.WaitUntil([&] { return line.Received().size() >= 3; }));
//
// The destructor ends a program that is still running (SIGTERM, then SIGKILL when it has not
// ended within 3 s) and reaps it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "key_sequences.h"
#include "line_pty.h"
#include "terminal_screen.h"

namespace stentor::e2e {

inline constexpr std::chrono::milliseconds kDefaultTimeout = std::chrono::seconds(10);

// How a program ended: an exit code, or the signal that killed it.
struct ExitStatus {
  int code = -1;   // the exit code when it exited, else -1
  int signal = 0;  // the signal that ended it, else 0

  static ExitStatus Exited(int code) { return ExitStatus{code, 0}; }
  static ExitStatus Killed(int signal) { return ExitStatus{-1, signal}; }
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
  friend std::ostream& operator<<(std::ostream& out, const ExitStatus& status);
};

struct PtyOptions {
  std::string binary;                // path of the program
  std::vector<std::string> args;     // its arguments (without argv[0])
  std::filesystem::path workingDir;  // empty: the test's own working directory
  int cols = 80;
  int rows = 25;
  // The environment: PATH and HOME from the test's own, TERM=xterm-256color and
  // LANG=C.UTF-8, then these entries on top (a value sets a variable, nothing removes it).
  std::map<std::string, std::optional<std::string>> env;
  bool kittyKeyboard = false;  // answer and keep the kitty keyboard protocol, see above
  // Send the terminal's answers to the program's queries; off, a test plays them with Send.
  bool answerQueries = true;
};

class PtySession {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts the program; throws std::runtime_error when no pty or process can be had. A
  // binary that cannot be run ends with exit code 127 (126: working directory not usable)
  // and says why on the screen.
  explicit PtySession(PtyOptions options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // --- The screen (as of the output read so far) ---
  int Cols() const { return screen_.Cols(); }
  int Rows() const { return screen_.Rows(); }
  // The row as UTF-8, one character per cell, blanks included (Cols() characters).
  std::string RowText(int row) const { return screen_.RowText(row); }
  // `length` cells from (row, col) as UTF-8.
  std::string Text(int row, int col, int length) const { return screen_.Text(row, col, length); }
  // Character, colours (palette index 0-15, kDefaultColour, ...), bold, blink of a cell.
  Cell CellAt(int row, int col) const { return screen_.CellAt(row, col); }
  Position Cursor() const { return screen_.Cursor(); }
  bool CursorVisible() const { return screen_.CursorVisible(); }
  bool AltScreen() const { return screen_.AltScreen(); }
  std::optional<bool> PrivateMode(int mode) const { return screen_.PrivateMode(mode); }
  // Kitty keyboard flags now in force (the top of the shown screen's stack), and the depth of
  // each screen's stack (0 when every push was popped).
  unsigned KittyFlags() const { return screen_.KittyFlags(); }
  std::size_t KittyStackDepth(bool altScreen) const { return screen_.KittyStackDepth(altScreen); }
  const std::vector<std::string>& Scrollback() const { return screen_.Scrollback(); }
  const std::string& RawOutput() const { return rawOutput_; }
  // The whole screen as text with row numbers, cursor and modes, for failure messages.
  std::string Dump() const;

  // --- Input ---
  void Send(std::string_view bytes);
  void Resize(int cols, int rows);
  // Also collect what the program writes on this line while waiting (not owned).
  void Attach(LinePty& line) { lines_.push_back(&line); }

  // --- Waiting (see above) ---
  bool WaitUntil(const std::function<bool()>& predicate,
                 std::chrono::milliseconds timeout = kDefaultTimeout);
  // The row contains the text.
  bool WaitForText(int row, std::string_view text,
                   std::chrono::milliseconds timeout = kDefaultTimeout);
  // Some row of the screen contains the text.
  bool WaitForScreenText(std::string_view text,
                         std::chrono::milliseconds timeout = kDefaultTimeout);
  // The program's end, with all its output read; nothing when it still runs at the timeout.
  std::optional<ExitStatus> WaitForExit(std::chrono::milliseconds timeout = kDefaultTimeout);
  // Keeps the output flowing for a fixed time. For benchmarks only: tests wait with WaitUntil.
  void PumpFor(std::chrono::milliseconds duration);

  // --- The process ---
  pid_t Pid() const { return pid_; }
  bool Running() const { return !status_.has_value(); }
  std::optional<ExitStatus> Status() const { return status_; }
  // When the program was started (for measuring start-up time).
  Clock::time_point StartTime() const { return startTime_; }

 private:
  void PumpOnce(Clock::time_point deadline);
  void ReadOutput();
  void FlushReplies();
  void WriteInput(std::string_view bytes);
  void Reap();
  bool Finished() const { return status_.has_value() && outputClosed_; }

  TerminalScreen screen_;
  bool answerQueries_ = true;
  int master_ = -1;
  int pidFd_ = -1;
  pid_t pid_ = -1;
  bool outputClosed_ = false;
  std::optional<ExitStatus> status_;
  std::string rawOutput_;
  std::vector<LinePty*> lines_;
  Clock::time_point startTime_;
};

}  // namespace stentor::e2e
