#include "line_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace stentor::e2e {
namespace {

constexpr std::size_t kReadChunk = 4096;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("line pty: " + what + ": " + std::strerror(errno));
}

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

LinePty::LinePty() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) Fail("posix_openpt");
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) Fail("grantpt/unlockpt");
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) Fail("ptsname_r");
  slavePath_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) Fail("open " + slavePath_);
  termios raw{};
  if (::tcgetattr(slave_, &raw) != 0) Fail("tcgetattr");
  ::cfmakeraw(&raw);
  if (::tcsetattr(slave_, TCSANOW, &raw) != 0) Fail("tcsetattr");
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

LinePty::~LinePty() {
  ::close(slave_);
  ::close(master_);
}

void LinePty::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EAGAIN) {
      pollfd ready{master_, POLLOUT, 0};
      ::poll(&ready, 1, -1);
    } else if (written < 0 && errno != EINTR) {
      Fail("write");
    }
  }
}

std::size_t LinePty::Drain() {
  std::size_t total = 0;
  char buffer[kReadChunk];
  while (true) {
    const ssize_t count = ::read(master_, buffer, sizeof buffer);
    if (count <= 0) break;
    received_.append(buffer, static_cast<std::size_t>(count));
    total += static_cast<std::size_t>(count);
  }
  return total;
}

std::string LinePty::TakeReceived() {
  std::string taken;
  taken.swap(received_);
  return taken;
}

bool LinePty::WaitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    Drain();
    if (predicate()) return true;
    const int left = RemainingMs(deadline);
    if (left == 0) return false;
    pollfd ready{master_, POLLIN, 0};
    ::poll(&ready, 1, left);
  }
}

}  // namespace stentor::e2e
