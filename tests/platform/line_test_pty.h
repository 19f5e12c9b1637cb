#pragma once

// The kernel's termios2 header, for reading back what a tty holds; the C library's termios
// header must not be included with it.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace stentor {

// A pseudo-terminal pair: the slave stands in for a serial device, the test plays the far
// end on the master. Termios calls on the master reach the slave's settings.
class PtyPair {
 public:
  PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    if (const char* name = ptsname(master_)) slavePath_ = name;
  }
  ~PtyPair() { CloseMaster(); }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool Ok() const { return master_ >= 0 && !slavePath_.empty(); }
  const std::string& SlavePath() const { return slavePath_; }
  int Master() const { return master_; }

  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  void WriteMaster(const std::string& bytes) const {
    [[maybe_unused]] const ssize_t written = ::write(master_, bytes.data(), bytes.size());
  }

  // What arrived on the master: waits up to a second for the first byte, then takes all.
  std::string ReadMaster() const {
    std::string got;
    if (!WaitReadable(master_)) return got;
    char buffer[256];
    for (;;) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  // The slave's settings.
  termios2 Settings() const {
    termios2 t{};
    ioctl(master_, TCGETS2, &t);
    return t;
  }

  // Waits up to a second for fd to turn readable (input crosses a pty asynchronously).
  static bool WaitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 1000) == 1;
  }

 private:
  int master_ = -1;
  std::string slavePath_;
};

// Runs check in a child process as an unprivileged user (uid 65534) when the test runs as
// root, else as this user; returns its exit code, or -1 when the child could not drop root.
inline int RunAsOrdinaryUser(const std::function<int()>& check) {
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(255);
    _exit(check());
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}

}  // namespace stentor
