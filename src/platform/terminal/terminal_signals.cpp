#include "platform/terminal/terminal_signals.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

namespace stentor::terminal_signals {
namespace {

constexpr std::array<int, 3> kEndSignals = {SIGTERM, SIGHUP, SIGINT};
constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kRestoreBytes = 1000;
constexpr std::size_t kHandled = kEndSignals.size() + kCrashSignals.size() + 1;

// The handlers' state. A signal handler can only reach process-wide data, so this is the one
// place where the terminal keeps any. The restore bytes are double-buffered: a new text goes
// into the buffer not in use and then becomes the one in use, so a crash in between writes a
// whole text.
struct HandlerState {
  volatile std::sig_atomic_t endSignal = 0;
  volatile std::sig_atomic_t resized = 0;
  volatile std::sig_atomic_t restoreInUse = 0;
  std::array<std::array<char, kRestoreBytes>, 2> restore{};
  std::array<std::size_t, 2> restoreLength{};
  Setup setup;
  bool installed = false;
  std::array<int, kHandled> signals{};
  std::array<struct sigaction, kHandled> previous{};
};
HandlerState state;

void Wake() {
  const char byte = 0;
  if (state.setup.wakeFd < 0) return;
  [[maybe_unused]] const auto n = write(state.setup.wakeFd, &byte, 1);
}

void OnEndSignal(int signal) {
  const int saved = errno;
  if (state.endSignal == 0) state.endSignal = signal;
  Wake();
  errno = saved;
}

void OnResize(int) {
  const int saved = errno;
  state.resized = 1;
  Wake();
  errno = saved;
}

void OnCrash(int signal) {
  const auto inUse = static_cast<std::size_t>(state.restoreInUse);
  [[maybe_unused]] auto n =
      write(state.setup.outFd, state.restore[inUse].data(), state.restoreLength[inUse]);
  tcsetattr(state.setup.inFd, TCSANOW, &state.setup.inModes);
  if (state.setup.restoreOutModes) tcsetattr(state.setup.outFd, TCSANOW, &state.setup.outModes);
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

}  // namespace

void Install(const Setup& setup) {
  if (state.installed) Uninstall();
  state.setup = setup;
  state.endSignal = 0;
  state.resized = 0;
  SetCrashRestore({});
  std::size_t slot = 0;
  for (int s : kEndSignals) Handle(slot++, s, OnEndSignal, SA_RESTART);
  for (int s : kCrashSignals) Handle(slot++, s, OnCrash, SA_RESTART | SA_ONSTACK | SA_NODEFER);
  Handle(slot, SIGWINCH, OnResize, SA_RESTART);
  state.installed = true;
}

void Uninstall() {
  if (!state.installed) return;
  for (std::size_t i = 0; i < kHandled; ++i)
    sigaction(state.signals[i], &state.previous[i], nullptr);
  state.installed = false;
  state.setup.wakeFd = -1;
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
