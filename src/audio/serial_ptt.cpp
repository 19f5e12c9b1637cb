#include "audio/serial_ptt.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/lines/device_identity.h"
#include "platform/lines/tty_control.h"

namespace stentor {
namespace {

std::string Reason(const std::string& device, int error) {
  return device + ": " + std::strerror(error);
}

}  // namespace

SerialPtt::SerialPtt(std::string device, bool onRts)
    : device_(std::move(device)), onRts_(onRts), lock_(device_) {}

SerialPtt::~SerialPtt() {
  Close();
}

bool SerialPtt::Usable(std::string* problem) {
  struct stat info {};
  if (stat(device_.c_str(), &info) != 0) {
    *problem = Reason(device_, errno);
    return false;
  }
  if (!S_ISCHR(info.st_mode)) {
    *problem = device_ + ": not a serial device";
    return false;
  }
  if (IsOwnTerminal(info.st_rdev)) {
    *problem = device_ + ": the terminal this program runs on, not a serial port";
    return false;
  }
  if (access(device_.c_str(), R_OK | W_OK) != 0) {
    *problem = Reason(device_, errno);
    return false;
  }
  return true;
}

bool SerialPtt::Open(std::string* problem) {
  if (fd_ >= 0) return true;
  if (const int error = lock_.TakeLockFile(); error != 0) return Fail(-1, error, problem);
  const int fd = open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(-1, errno, problem);
  if (const int error = PortLock::TakeFlock(fd); error != 0) return Fail(fd, error, problem);
  if (const int error = SetTtyWires(fd, {}); error != 0) return Fail(fd, error, problem);
  termios tty{};
  if (tcgetattr(fd, &tty) == 0) {
    tty.c_cflag |= HUPCL | CLOCAL;
    tcsetattr(fd, TCSANOW, &tty);
  }
  if (const int error = MakeTtyExclusive(fd); error != 0) return Fail(fd, error, problem);
  fd_ = fd;
  return true;
}

bool SerialPtt::Fail(int fd, int error, std::string* problem) {
  *problem = Reason(device_, error);
  if (fd >= 0) close(fd);
  lock_.Release();
  return false;
}

void SerialPtt::Close() {
  if (fd_ < 0) return;
  SetTtyWires(fd_, {});
  termios tty{};
  if (tcgetattr(fd_, &tty) == 0) {
    cfsetospeed(&tty, B0);
    cfsetispeed(&tty, B0);
    tcsetattr(fd_, TCSANOW, &tty);
  }
  ReleaseTtyExclusive(fd_);
  close(fd_);
  fd_ = -1;
  lock_.Release();
}

bool SerialPtt::Set(bool keyed, std::string* problem) {
  if (fd_ < 0) return !keyed;
  const ModemWires wires{.dtr = !onRts_ && keyed, .rts = onRts_ && keyed};
  if (int error = SetTtyWires(fd_, wires); error != 0) {
    *problem = Reason(device_, error);
    return false;
  }
  return true;
}

}  // namespace stentor
