#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace stentor::e2e {
namespace {

constexpr std::size_t kReadChunk = 65536;
constexpr int kExitCannotRun = 127;
constexpr int kExitNoWorkingDir = 126;
// How long a program still running at the end of a test has for its own way out.
constexpr int kEndBeforeKillMs = 3000;

// The environment the program starts with: a terminal's usual few, then the test's entries.
std::vector<std::string> BuildEnvironment(const PtyOptions& options) {
  std::map<std::string, std::optional<std::string>> env = {
      {"TERM", "xterm-256color"},
      {"LANG", "C.UTF-8"},
  };
  for (const char* inherited : {"PATH", "HOME"}) {
    if (const char* value = std::getenv(inherited)) env[inherited] = value;
  }
  for (const auto& [name, value] : options.env) env[name] = value;
  std::vector<std::string> entries;
  for (const auto& [name, value] : env) {
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

void WriteMessage(const std::string& text) {
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
}

// In the child: the signal state of a fresh login, then the program.
[[noreturn]] void RunChild(const char* binary, char** argv, char** envp, const char* workingDir) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) signal(signalNumber, SIG_DFL);
  if (workingDir[0] != '\0' && ::chdir(workingDir) != 0) {
    WriteMessage(std::string("cannot enter ") + workingDir + ": " + std::strerror(errno) + "\r\n");
    ::_exit(kExitNoWorkingDir);
  }
  ::execve(binary, argv, envp);
  WriteMessage(std::string("cannot run ") + binary + ": " + std::strerror(errno) + "\r\n");
  ::_exit(kExitCannotRun);
}

int MillisecondsUntil(PtySession::Clock::time_point deadline) {
  const auto left = deadline - PtySession::Clock::now();
  if (left <= PtySession::Clock::duration::zero()) return 0;
  // Round up, so a wait never ends a little before its deadline and spins.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  if (status.signal != 0) {
    return out << "killed by signal " << status.signal << " (" << ::strsignal(status.signal) << ")";
  }
  return out << "exit code " << status.code;
}

PtySession::PtySession(PtyOptions options)
    : screen_(options.cols, options.rows, options.kittyKeyboard),
      answerQueries_(options.answerQueries) {
  std::vector<std::string> argStrings = {options.binary};
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  std::vector<std::string> envStrings = BuildEnvironment(options);
  std::vector<char*> argv = PointersTo(argStrings);
  std::vector<char*> envp = PointersTo(envStrings);
  const std::string workingDir = options.workingDir.string();

  winsize size{};
  size.ws_col = static_cast<unsigned short>(options.cols);
  size.ws_row = static_cast<unsigned short>(options.rows);
  startTime_ = Clock::now();
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0) RunChild(options.binary.c_str(), argv.data(), envp.data(), workingDir.c_str());

  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (pidFd_ < 0) {
    ::kill(pid_, SIGKILL);
    int ignored = 0;
    ::waitpid(pid_, &ignored, 0);
    throw std::runtime_error(std::string("pidfd_open: ") + std::strerror(errno));
  }
}

PtySession::~PtySession() {
  if (Running()) {
    // SIGTERM first, so that the program ends through its own way out and leaves nothing
    // behind (its port's lock file); SIGKILL when it has not ended within the bound.
    ::kill(pid_, SIGTERM);
    pollfd ended{pidFd_, POLLIN, 0};
    if (::poll(&ended, 1, kEndBeforeKillMs) != 1) ::kill(pid_, SIGKILL);
    int ignored = 0;
    ::waitpid(pid_, &ignored, 0);
  }
  ::close(pidFd_);
  ::close(master_);
}

std::string PtySession::Dump() const {
  std::ostringstream out;
  out << "screen " << Cols() << "x" << Rows() << (AltScreen() ? " (alternate)" : " (normal)")
      << ", cursor at row " << Cursor().row << " column " << Cursor().col << ", ";
  if (status_) {
    out << *status_;
  } else {
    out << "running";
  }
  out << "\n";
  for (int row = 1; row <= Rows(); ++row) {
    out << (row < 10 ? " " : "") << row << "|" << Trimmed(RowText(row)) << "\n";
  }
  return out.str();
}

void PtySession::Send(std::string_view bytes) {
  WriteInput(bytes);
  FlushReplies();
}

void PtySession::Resize(int cols, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(cols);
  size.ws_row = static_cast<unsigned short>(rows);
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) {
    throw std::runtime_error(std::string("TIOCSWINSZ: ") + std::strerror(errno));
  }
  screen_.Resize(cols, rows);
}

bool PtySession::WaitUntil(const std::function<bool()>& predicate,
                           std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  PumpOnce(Clock::now());  // take in what is already there before the first look
  while (true) {
    if (predicate()) return true;
    if (Finished()) {
      for (LinePty* line : lines_) line->Drain();
      return predicate();
    }
    if (Clock::now() >= deadline) return false;
    PumpOnce(deadline);
  }
}

bool PtySession::WaitForText(int row, std::string_view text, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return RowText(row).find(text) != std::string::npos; }, timeout);
}

bool PtySession::WaitForScreenText(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitUntil(
      [&] {
        for (int row = 1; row <= Rows(); ++row) {
          if (RowText(row).find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

std::optional<ExitStatus> PtySession::WaitForExit(std::chrono::milliseconds timeout) {
  WaitUntil([&] { return Finished(); }, timeout);
  return status_;
}

void PtySession::PumpFor(std::chrono::milliseconds duration) {
  const Clock::time_point deadline = Clock::now() + duration;
  while (Clock::now() < deadline) PumpOnce(deadline);
}

// One wait for whatever comes first: output, the program's end, bytes on an attached line,
// or the deadline (a deadline already passed only takes in what is there).
void PtySession::PumpOnce(Clock::time_point deadline) {
  std::vector<pollfd> fds;
  fds.push_back({outputClosed_ ? -1 : master_, POLLIN, 0});
  fds.push_back({status_ ? -1 : pidFd_, POLLIN, 0});
  for (LinePty* line : lines_) fds.push_back({line->MasterFd(), POLLIN, 0});
  const int ready = ::poll(fds.data(), fds.size(), MillisecondsUntil(deadline));
  if (ready <= 0) return;
  if (fds[0].revents != 0) ReadOutput();
  if (fds[1].revents != 0) Reap();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (fds[i + 2].revents != 0) lines_[i]->Drain();
  }
  FlushReplies();
}

void PtySession::ReadOutput() {
  std::string buffer(kReadChunk, '\0');
  while (!outputClosed_) {
    const ssize_t count = ::read(master_, buffer.data(), buffer.size());
    if (count > 0) {
      const std::string_view chunk(buffer.data(), static_cast<std::size_t>(count));
      rawOutput_.append(chunk);
      screen_.Feed(chunk);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && errno == EAGAIN) {
      return;
    } else {
      outputClosed_ = true;  // EIO: every holder of the terminal has closed it
    }
  }
}

void PtySession::FlushReplies() {
  for (std::string replies = screen_.TakeReplies(); !replies.empty();
       replies = screen_.TakeReplies()) {
    if (answerQueries_) WriteInput(replies);
  }
}

// Writes the bytes to the program's input; while the input is full, keeps reading its output
// so that a program blocked on writing cannot hold both sides still.
void PtySession::WriteInput(std::string_view bytes) {
  const Clock::time_point deadline = Clock::now() + kDefaultTimeout;
  while (!bytes.empty() && !Finished()) {
    const ssize_t written = ::write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) return;  // the terminal is gone: nobody reads keys
    if (Clock::now() >= deadline) throw std::runtime_error("the program takes no more input");
    pollfd fd{master_, static_cast<short>(POLLOUT | (outputClosed_ ? 0 : POLLIN)), 0};
    if (::poll(&fd, 1, MillisecondsUntil(deadline)) > 0 && (fd.revents & POLLIN) != 0) {
      ReadOutput();
    }
  }
}

void PtySession::Reap() {
  int raw = 0;
  if (::waitpid(pid_, &raw, WNOHANG) != pid_) return;
  if (WIFEXITED(raw)) status_ = ExitStatus::Exited(WEXITSTATUS(raw));
  if (WIFSIGNALED(raw)) status_ = ExitStatus::Killed(WTERMSIG(raw));
}

}  // namespace stentor::e2e
