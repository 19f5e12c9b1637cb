#pragma once

#include <termios.h>

#include <string_view>

namespace stentor {

// The terminal's signal handlers, process-wide (one terminal owns them at a time):
// - SIGTERM, SIGHUP and SIGINT (and SIGQUIT, SIGUSR1, SIGUSR2, SIGXCPU and SIGVTALRM, whose
//   default would kill the process with the terminal left raw) are noted, for the terminal to
//   end the program so that its exit chain runs; they interrupt a blocking call (no
//   SA_RESTART). With endWithin set, the first of them also starts a watchdog: a program still
//   running endWithin seconds later (stuck in a call that does not come back) has its terminal put
//   back and ends at once with 128 + the signal; SIGALRM, which the watchdog uses, is an end signal
//   like them when it comes before any;
// - SIGWINCH is noted, for the terminal to take the new size; so is SIGCONT (the process was
//   stopped, and whatever ran meanwhile may have changed the screen and its size);
// - a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) writes the restore bytes last set,
//   puts the saved terminal modes back, and goes on with the signal's earlier handling (the
//   default: the process dies). The crash handlers run on a stack of their own, so that a
//   stack overflow is handled too.
// Each noted signal also writes a byte to wakeFd, so that a rest waiting on its other end
// wakes up.
namespace terminal_signals {

struct Setup {
  int inFd = 0;
  int outFd = 1;
  termios inModes{};
  termios outModes{};
  bool restoreOutModes = false;  // out is another terminal than in
  int wakeFd = -1;
  unsigned endWithin = 0;  // seconds; 0: no watchdog
};

void Install(const Setup& setup);
// Puts the earlier handlers back; a watchdog that runs stays until the process ends.
void Uninstall();
// Once ncurses has taken SIGTSTP (it leaves the full screen, stops, and comes back with its own
// picture of the screen): after its handling, a resize is noted too, so that the whole screen
// is drawn again.
void FollowStops();
// What a crash writes to the terminal before it dies (at most 1000 bytes are kept).
void SetCrashRestore(std::string_view bytes);
// The ending signal noted since the last call, 0 for none.
int TakeEndSignal();
// Whether the window size changed since the last call.
bool TakeResize();

}  // namespace terminal_signals
}  // namespace stentor
