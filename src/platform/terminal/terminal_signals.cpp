#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>

namespace stentor::terminal_signals {
namespace {

// SIGTERM, SIGHUP and SIGINT, and the other signals whose default would kill the process with
// the terminal left in the program's modes.
constexpr std::array<int, 8> kEndSignals = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,
                                            SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM};
constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kRestoreBytes = 1000;
constexpr std::size_t kHandled = kEndSignals.size() + kCrashSignals.size() + 4;
// The crash handlers' own stack, so that a stack overflow still puts the terminal back.
constexpr std::size_t kAltStackBytes = 64 * 1024;

// The handlers' state. A signal handler can only reach process-wide data, so this is the one
// place where the terminal keeps any. The restore bytes are double-buffered: a new text goes
// into the buffer not in use and then becomes the one in use, so a crash in between writes a
// whole text.
struct HandlerState {
  volatile std::sig_atomic_t endSignal = 0;
  volatile std::sig_atomic_t resized = 0;
  volatile std::sig_atomic_t restoreInUse = 0;
  volatile std::sig_atomic_t ending = 0;    // the end signal the watchdog ends with
  volatile std::sig_atomic_t restored = 0;  // the terminal has been put back already
  std::array<std::array<char, kRestoreBytes>, 2> restore{};
  std::array<std::size_t, 2> restoreLength{};
  Setup setup;
  bool installed = false;
  std::array<int, kHandled> signals{};
  std::array<struct sigaction, kHandled> previous{};
  std::size_t stopSlot = kHandled;  // SIGTSTP's, once FollowStops has taken it
  alignas(16) std::array<std::uint8_t, kAltStackBytes> altStack{};
  stack_t previousAltStack{};
};
HandlerState state;

void Wake() {
  const char byte = 0;
  if (state.setup.wakeFd < 0) return;
  [[maybe_unused]] const auto n = write(state.setup.wakeFd, &byte, 1);
}

// From a handler, so without waiting: a terminal whose output is stopped (the one call the
// program may be stuck in) takes what it can. The descriptor's flags go back as they were:
// the shell shares them.
void PutTerminalBack() {
  const auto inUse = static_cast<std::size_t>(state.restoreInUse);
  const int flags = fcntl(state.setup.outFd, F_GETFL);
  if (flags >= 0) fcntl(state.setup.outFd, F_SETFL, flags | O_NONBLOCK);
  [[maybe_unused]] auto n =
      write(state.setup.outFd, state.restore[inUse].data(), state.restoreLength[inUse]);
  if (flags >= 0) fcntl(state.setup.outFd, F_SETFL, flags);
  tcsetattr(state.setup.inFd, TCSANOW, &state.setup.inModes);
  if (state.setup.restoreOutModes) tcsetattr(state.setup.outFd, TCSANOW, &state.setup.outModes);
}

void OnEndSignal(int signal) {
  const int saved = errno;
  if (state.endSignal == 0) state.endSignal = signal;
  if (state.setup.endWithin > 0 && state.ending == 0) {
    state.ending = signal;
    alarm(state.setup.endWithin);
  }
  Wake();
  errno = saved;
}

// The program did not end in time after an end signal (stuck in a call that would not come
// back): the terminal goes back and the process ends here. Closing the descriptors drops the
// serial ports' modem lines (HUPCL).
void OnWatchdog(int signal) {
  if (state.ending == 0) {  // an alarm from outside: an end signal like the others
    OnEndSignal(signal);
    return;
  }
  if (state.restored == 0) PutTerminalBack();
  _exit(128 + state.ending);
}

void OnResize(int) {
  const int saved = errno;
  state.resized = 1;
  Wake();
  errno = saved;
}

// ncurses' own handling of a stop (it leaves the full screen, stops, and enters it again with
// its own picture of the screen), then the whole screen drawn again from video memory. Its
// handler puts itself back on the way: this one goes back in front of it.
void OnStop(int signal) {
  const int saved = errno;
  const struct sigaction& before = state.previous[state.stopSlot];
  if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) before.sa_handler(signal);
  struct sigaction action {};
  action.sa_handler = OnStop;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
  state.resized = 1;
  Wake();
  errno = saved;
}

void OnCrash(int signal) {
  PutTerminalBack();
  // Hand the signal to whatever handled it before us (by default: the process dies).
  for (std::size_t i = 0; i < kHandled; ++i) {
    if (state.signals[i] == signal) sigaction(signal, &state.previous[i], nullptr);
  }
  raise(signal);
}

void Handle(std::size_t slot, int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  state.signals[slot] = signal;
  sigaction(signal, &action, &state.previous[slot]);
}

void InstallAltStack() {
  stack_t stack{};
  stack.ss_sp = state.altStack.data();
  stack.ss_size = state.altStack.size();
  sigaltstack(&stack, &state.previousAltStack);
}

}  // namespace

void Install(const Setup& setup) {
  if (state.installed) Uninstall();
  alarm(0);
  state.setup = setup;
  state.endSignal = 0;
  state.resized = 0;
  state.ending = 0;
  state.restored = 0;
  SetCrashRestore({});
  InstallAltStack();
  std::size_t slot = 0;
  // No SA_RESTART for the end signals: a call that blocks comes back with EINTR, so that the
  // program can see the signal.
  for (int s : kEndSignals) Handle(slot++, s, OnEndSignal, 0);
  for (int s : kCrashSignals) Handle(slot++, s, OnCrash, SA_RESTART | SA_ONSTACK | SA_NODEFER);
  Handle(slot++, SIGWINCH, OnResize, SA_RESTART);
  Handle(slot++, SIGCONT, OnResize, SA_RESTART);
  Handle(slot++, SIGALRM, OnWatchdog, SA_ONSTACK);
  state.stopSlot = slot;
  state.signals[slot] = 0;
  state.installed = true;
}

void Uninstall() {
  if (!state.installed) return;
  state.restored = 1;
  // While an end signal's watchdog runs it stays: what comes after the terminal's restore
  // (the exit lines, closing the ports) must not hold the end up either.
  const bool keepWatchdog = state.ending != 0;
  for (std::size_t i = 0; i < kHandled; ++i) {
    if (state.signals[i] == 0 || (keepWatchdog && state.signals[i] == SIGALRM)) continue;
    sigaction(state.signals[i], &state.previous[i], nullptr);
  }
  if (!keepWatchdog) sigaltstack(&state.previousAltStack, nullptr);
  state.installed = false;
  state.setup.wakeFd = -1;
}

void FollowStops() {
  if (!state.installed || state.signals[state.stopSlot] != 0) return;
  struct sigaction before {};
  sigaction(SIGTSTP, nullptr, &before);
  if (before.sa_handler == SIG_DFL || before.sa_handler == SIG_IGN ||
      (before.sa_flags & SA_SIGINFO) != 0) {
    return;  // no one leaves the full screen on a stop: nothing to draw again after it
  }
  Handle(state.stopSlot, SIGTSTP, OnStop, SA_RESTART);
}

void SetCrashRestore(std::string_view bytes) {
  const std::size_t spare = state.restoreInUse == 0 ? 1 : 0;
  const std::size_t length = std::min(bytes.size(), kRestoreBytes);
  std::copy_n(bytes.begin(), length, state.restore[spare].begin());
  state.restoreLength[spare] = length;
  state.restoreInUse = static_cast<std::sig_atomic_t>(spare);
}

int TakeEndSignal() {
  const int signal = state.endSignal;
  state.endSignal = 0;
  return signal;
}

bool TakeResize() {
  const bool resized = state.resized != 0;
  state.resized = 0;
  return resized;
}

}  // namespace stentor::terminal_signals
