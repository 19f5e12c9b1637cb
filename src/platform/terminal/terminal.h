#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/pc.h"
#include "platform/screen_host.h"
#include "platform/terminal/cp866.h"
#include "platform/terminal/curses_screen.h"
#include "platform/terminal/key_decoder.h"

namespace stentor {

// The terminal cannot be the PC's screen and keyboard (not a terminal, unknown type).
class TerminalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TerminalOptions {
  int inFd = 0;      // the keyboard: standard input
  int outFd = 1;     // the screen: standard output
  std::string type;  // the terminfo name; empty for $TERM
  // After SIGTERM, SIGHUP or SIGINT the process ends at the latest this many seconds later,
  // whatever it is doing (0: it ends when the program does).
  unsigned endWithinSeconds = 0;
};

// The user's terminal as the PC's screen, keyboard and mouse.
//
// Opened, it puts the keyboard in raw mode (keys, Ctrl-C included, come to the PC) and takes
// the signals. Until the program's screen is built, console output goes to the terminal as
// plain UTF-8 text and stays in the user's scrollback. EnterFullScreen switches to the
// alternate screen, where video memory is shown (CursesScreen), the mouse reports left
// clicks, and where the kitty keyboard protocol, when the terminal has it, reports Ctrl and
// Alt as they go down and up (on the Linux console the shift state is polled instead).
//
// Input is decoded as the PC catches up: keys into the BIOS buffer (kept here while that is
// full, never lost), the shift state into the BIOS shift byte, left presses to the mouse
// driver, Ctrl-C as Ctrl-Break. SIGTERM, SIGHUP and SIGINT, and the terminal going away, end
// the program with code 128 + the signal at its next rest, so that its exit chain runs.
//
// Restore (run by the destructor too) puts the terminal back as it was: keyboard protocol,
// mouse, Alt mode, alternate screen, cursor, terminal modes, signal handlers. A crash signal
// does the same from its handler. Plain text can still be written after it. The terminal
// must not outlive its PC.
class Terminal final : public ScreenHost, public Device {
 public:
  // The shortest time from one drawing of the screen to the next: one frame of a terminal.
  // A change after a quiet frame is drawn at once; the changes of passes that follow each
  // other more quickly (a burst of received bytes, fast typing) are drawn together at the end
  // of the frame, as terminal multiplexers coalesce their output. A busy PC that never rests
  // is drawn once a frame too. What the user types is echoed at once, and the screen the
  // program has built when it first rests on the full screen is drawn at that rest.
  static constexpr Micros kFrameInterval = stentor::kFrameInterval;
  // How often the Linux console's shift state is read.
  static constexpr Micros kConsolePollInterval = 50'000;

  // Opens the terminal and makes it pc's screen host and a device of pc; marks the mouse
  // driver installed when the terminal reports the mouse. Throws TerminalError when the
  // descriptors are not a terminal or its type is unknown.
  static std::unique_ptr<Terminal> Open(Pc& pc, TerminalOptions options = {});
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void WritePlain(std::string_view text) override;
  void EnterFullScreen() override;
  bool FullScreen() const override { return screen_ != nullptr; }
  void Bell() override;

  void CatchUp(Micros now) override;
  void CatchUpBusy(Micros now) override;
  Micros NextDeadline() const override;
  int WaitFd() const override { return restored_ ? -1 : waitFd_; }
  void BeforeRest() override;

  // How long the answers to the start-up probe are waited for with the longer wait for a
  // sequence's end (KeyDecoder::kReplyTimeout).
  static constexpr Micros kProbeReplyTime = 3'000'000;
  // How long a notice stays over the program's screen.
  static constexpr Micros kNoticeTime = 8'000'000;
  // Lines (code page 866) shown in a box over the program's screen for kNoticeTime from its
  // first drawing: what was noticed before start-up that the user should see there.
  void ShowNotice(std::vector<std::string> lines) { notice_ = std::move(lines); }

  // Puts the terminal back as it was found; a second call does nothing.
  void Restore();

 private:
  enum class Probe { None, AwaitingFlags, AwaitingAttributes };

  Terminal(Pc& pc, TerminalOptions options, Cp866 cp866);
  void OpenWaiting();
  void CatchUpWith(Micros now, bool look);
  bool TimedWorkDue(Micros now) const;
  void ReadInput(Micros now);
  void CloseInput();
  void DrainWake();
  void PollConsole(Micros now);
  void Handle(const InputEvent& event);
  void SetProbe(Probe probe);
  void OnKittyFlags();
  void SetShiftBits(std::uint8_t bits);
  void DeliverKeys();
  void Render();
  void TimeNotice(Micros now);
  void RenderIfDue();
  bool ScreenPending() const;
  void EndOnSignal();
  void WriteOut(std::string_view bytes) const;
  void UpdateCrashRestore() const;
  void AwaitProbeAnswers();

  Pc& pc_;
  TerminalOptions options_;
  Cp866 cp866_;
  KeyDecoder decoder_;
  termios inModes_{};
  termios outModes_{};
  bool outIsSeparateTty_ = false;
  std::unique_ptr<CursesScreen> screen_;
  std::deque<BiosKey> pendingKeys_;
  std::vector<InputEvent> events_;
  int waitFd_ = -1;    // epoll: the keyboard and the wake pipe
  int wakeRead_ = -1;  // the signal handlers' wake pipe
  int wakeWrite_ = -1;
  bool inputClosed_ = false;
  bool console_ = false;  // a Linux virtual console: its shift state can be read
  Micros nextConsolePoll_ = 0;
  Micros now_ = 0;
  Micros lastRender_ = 0;
  std::vector<std::string> notice_;
  Micros noticeUntil_ = kNoDeadline;
  Micros restedAt_ = 0;        // the last full catch-up, at the end of a rest
  Micros lastLook_ = 0;        // when the keyboard was last read
  bool lastLookFound_ = true;  // and whether that read found bytes
  bool typed_ = false;         // input came since the last drawing
  bool firstRest_ = false;     // the full screen is entered and the PC has not rested since
  std::array<std::uint8_t, VideoMemory::kBytes> shown_{};  // video memory as last drawn
  int shownCursorRow_ = 0;                                 // and its cursor (0: none yet)
  int shownCursorColumn_ = 0;
  Probe probe_ = Probe::None;
  Micros probeSince_ = 0;
  bool kittyPushed_ = false;
  bool halted_ = false;
  bool restored_ = false;
};

}  // namespace stentor
