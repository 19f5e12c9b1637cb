#include "frame_floor.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/epoll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace stentor::bench {
namespace {

using Clock = std::chrono::steady_clock;

// A frame of the receive window at 1200 baud as the program writes it: the activity mark
// moved, a cursor address, colours and two letters (48 bytes; its frames there are 21-63).
constexpr std::string_view kFrame =
    "\x1b[1;3H\x1b[92m\x1b[47m \x1b[1;5H\xe2\x96\xa0\x1b[7;20H\x1b[93m\x1b[44mBO\x1b[37m\x1b[40m";

// The pseudo-terminal pair's two descriptors, closed with it.
class PtyPair {
 public:
  PtyPair() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("no pseudo-terminal for the frame floor");
    }
  }
  ~PtyPair() {
    ::close(master_);
    ::close(slave_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;
  int Master() const { return master_; }
  int Slave() const { return slave_; }

 private:
  int master_ = -1;
  int slave_ = -1;
};

double ThreadCpuSeconds() {
  std::ifstream in("/proc/thread-self/schedstat");
  double nanoseconds = 0;
  in >> nanoseconds;
  return nanoseconds / 1e9;
}

// The line as the program holds a serial device: raw, read without blocking.
void MakeRawLine(int fd) {
  termios modes{};
  tcgetattr(fd, &modes);
  cfmakeraw(&modes);
  tcsetattr(fd, TCSANOW, &modes);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

FrameFloor MeasureFrameFloor(std::chrono::duration<double> time, double bytesPerSecond,
                             long frameMicros) {
  PtyPair line;
  PtyPair terminal;
  MakeRawLine(line.Slave());
  std::atomic<bool> stop{false};
  std::thread feeder([&] {
    const auto start = Clock::now();
    for (long n = 1; !stop; ++n) {
      std::this_thread::sleep_until(
          start + std::chrono::duration_cast<Clock::duration>(
                      std::chrono::duration<double>(static_cast<double>(n) / bytesPerSecond)));
      const char byte = 0x03;
      if (::write(line.Master(), &byte, 1) < 0) return;
    }
  });
  std::thread drain([&] {
    std::array<char, 4096> buffer{};
    pollfd fd{terminal.Master(), POLLIN, 0};
    while (!stop) {
      if (poll(&fd, 1, 50) > 0 && ::read(terminal.Master(), buffer.data(), buffer.size()) < 0) {
        return;
      }
    }
  });
  // The keyboard's side, waited on as the program waits on it: an epoll descriptor in poll.
  const int keyboard = epoll_create1(EPOLL_CLOEXEC);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = terminal.Slave();
  epoll_ctl(keyboard, EPOLL_CTL_ADD, terminal.Slave(), &event);
  FrameFloor floor;
  const double cpuBefore = ThreadCpuSeconds();
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(time);
  auto lastLook = Clock::now();
  for (auto now = lastLook; now < end; now = Clock::now()) {
    const auto left = lastLook + std::chrono::microseconds(frameMicros) - now;
    const auto ms = std::max<long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count());
    pollfd wait{keyboard, POLLIN, 0};
    poll(&wait, 1, static_cast<int>(ms));
    ++floor.wakes;
    lastLook = Clock::now();
    std::array<char, 512> buffer{};
    const ssize_t got = ::read(line.Slave(), buffer.data(), buffer.size());
    if (got <= 0) continue;
    floor.bytes += static_cast<double>(got);
    if (::write(terminal.Slave(), kFrame.data(), kFrame.size()) < 0) break;
  }
  floor.cpuSeconds = ThreadCpuSeconds() - cpuBefore;
  stop = true;
  feeder.join();
  drain.join();
  ::close(keyboard);
  return floor;
}

}  // namespace stentor::bench
