#include "platform/lines/serial_device_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace stentor {
namespace {

// Errors that say the device is no longer there.
bool Gone(int error) {
  return error == EIO || error == ENXIO || error == ENODEV || error == EBADF;
}

// Modem-control calls that a tty without modem lines (a pseudo-terminal) refuses.
bool NoModemLines(int error) {
  return error == ENOTTY || error == EINVAL;
}

}  // namespace

SerialDeviceLine::SerialDeviceLine(std::string path) : path_(std::move(path)) {}

SerialDeviceLine::~SerialDeviceLine() {
  Close();
}

bool SerialDeviceLine::Usable() {
  struct stat info {};
  if (stat(path_.c_str(), &info) != 0) {
    problem_ = OpenProblem(path_, errno);
    return false;
  }
  if (!S_ISCHR(info.st_mode)) {
    problem_ = OpenProblem(path_, ENOTTY);
    return false;
  }
  if (access(path_.c_str(), R_OK | W_OK) != 0) {
    problem_ = OpenProblem(path_, errno);
    return false;
  }
  return true;
}

bool SerialDeviceLine::Open(const LineSettings& settings, ModemWires wires) {
  if (IsOpen()) return true;
  const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return FailOpen(-1, errno);
  // The open raised RTS, which keys the transmitter: drop it before anything else.
  if (const int error = SetTtyWires(fd, wires); error != 0 && !NoModemLines(error)) {
    return FailOpen(fd, error);
  }
  if (const int error = MakeTtyExclusive(fd); error != 0) return FailOpen(fd, error);
  if (const int error = saved_.Save(fd); error != 0) return FailOpen(fd, error);
  fd_ = fd;
  problem_ = {};
  Configure(settings);
  return IsOpen();
}

bool SerialDeviceLine::FailOpen(int fd, int error) {
  if (fd >= 0) ::close(fd);
  problem_ = OpenProblem(path_, error);
  return false;
}

void SerialDeviceLine::Close() {
  if (!IsOpen()) return;
  SetTtyWires(fd_, {});
  // Whatever is still queued would go out with the transmitter unkeyed; closing would also
  // wait for it.
  DiscardTtyOutput(fd_);
  saved_.Restore(fd_);
  Release();
}

void SerialDeviceLine::Release() {
  ::close(fd_);
  fd_ = -1;
  input_.clear();
  pending_.clear();
  outputQueued_ = false;
}

void SerialDeviceLine::Lose() {
  Release();
  problem_ = LostProblem(path_);
}

void SerialDeviceLine::Check(int error) {
  if (IsOpen() && Gone(error)) Lose();
}

void SerialDeviceLine::Configure(const LineSettings& settings) {
  if (!IsOpen()) return;
  TtyHeld held;
  if (const int error = SetTty(fd_, settings, &held); error != 0) {
    if (Gone(error)) return Lose();
    problem_ = SetupProblem(path_, settings, error);
    return;
  }
  problem_ = HeldProblem(path_, settings, held);
}

void SerialDeviceLine::SetWires(ModemWires wires) {
  if (!IsOpen()) return;
  if (const int error = SetTtyWires(fd_, wires); !NoModemLines(error)) Check(error);
}

ModemInputs SerialDeviceLine::Inputs() {
  ModemInputs inputs;
  if (!IsOpen()) return inputs;
  if (const int error = ReadTtyInputs(fd_, &inputs); error != 0) {
    if (!NoModemLines(error)) Check(error);
    return {};
  }
  return inputs;
}

void SerialDeviceLine::CatchUp(Micros) {
  if (!IsOpen()) return;
  WritePending();
  if (IsOpen()) ReadInput();
}

void SerialDeviceLine::ReadInput() {
  std::array<std::uint8_t, 512> buffer{};
  while (IsOpen() && input_.size() < kInputLimit) {
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got > 0) {
      input_.insert(input_.end(), buffer.begin(), buffer.begin() + got);
      if (static_cast<std::size_t>(got) < buffer.size()) return;
      continue;
    }
    // A hung-up tty reads as end of file; a pseudo-terminal whose other side closed, EIO.
    if (got == 0) return Lose();
    if (errno != EAGAIN && errno != EINTR) return Lose();
    return;
  }
}

void SerialDeviceLine::Send(std::uint8_t byte) {
  if (!IsOpen()) return;
  if (pending_.size() < kPendingLimit) pending_.push_back(byte);
  WritePending();
}

void SerialDeviceLine::WritePending() {
  if (pending_.empty()) return;
  const ssize_t written = ::write(fd_, pending_.data(), pending_.size());
  if (written > 0) {
    pending_.erase(pending_.begin(), pending_.begin() + written);
    outputQueued_ = true;
  } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
    Lose();
  }
}

std::optional<std::uint8_t> SerialDeviceLine::Receive() {
  if (input_.empty()) return std::nullopt;
  const std::uint8_t byte = input_.front();
  input_.pop_front();
  return byte;
}

int SerialDeviceLine::WaitFd() const {
  return IsOpen() && input_.size() < kInputLimit ? fd_ : -1;
}

std::size_t SerialDeviceLine::OutputBacklog() {
  if (!IsOpen()) return 0;
  std::size_t queued = 0;
  if (outputQueued_) {
    if (const int error = TtyOutputQueue(fd_, &queued); error != 0) {
      Check(error);
      queued = 0;
    }
    outputQueued_ = queued > 0;
  }
  return queued + pending_.size();
}

}  // namespace stentor
