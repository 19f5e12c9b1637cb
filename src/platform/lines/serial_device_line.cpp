#include "platform/lines/serial_device_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/lines/device_identity.h"

namespace stentor {
namespace {

constexpr std::string_view kConsoleNote = "console";

// Errors that say the device is no longer there.
bool Gone(int error) {
  return error == EIO || error == ENXIO || error == ENODEV || error == EBADF;
}

// Modem-control calls that a tty without modem lines (a pseudo-terminal) refuses.
bool NoModemLines(int error) {
  return error == ENOTTY || error == EINVAL;
}

}  // namespace

SerialDeviceLine::SerialDeviceLine(std::string path, Naming naming, std::filesystem::path lockDir)
    : path_(std::move(path)), naming_(naming), lock_(path_, std::move(lockDir)) {}

SerialDeviceLine::~SerialDeviceLine() {
  Close();
  EndHolding();
}

bool SerialDeviceLine::Refused(const LineProblem& problem) {
  problem_ = problem;
  return false;
}

bool SerialDeviceLine::Usable() {
  // A name with a NUL in it would open another device than the one it names.
  if (path_.find('\0') != std::string::npos) return Refused(OpenProblem(path_, ENOENT));
  struct stat info {};
  if (stat(path_.c_str(), &info) != 0) return Refused(OpenProblem(path_, errno));
  if (!S_ISCHR(info.st_mode)) return Refused(OpenProblem(path_, ENOTTY));
  if (IsOwnTerminal(info.st_rdev)) return Refused(OwnTerminalProblem(path_));
  console_ = IsActiveConsole(path_, info.st_rdev, ActiveConsoles());
  if (console_ && naming_ == Naming::Usual) return Refused(ConsoleProblem(path_));
  if (access(path_.c_str(), R_OK | W_OK) != 0) return Refused(OpenProblem(path_, errno));
  return true;
}

std::string SerialDeviceLine::StatusNote() const {
  if (problem_.note.empty() && console_ && naming_ == Naming::Named) {
    return std::string(kConsoleNote);
  }
  return problem_.note;
}

bool SerialDeviceLine::Open(const LineSettings& settings, ModemWires wires) {
  if (IsOpen()) return true;
  settings_ = settings;
  wires_ = wires;
  if (Holding() && TakeUp()) return true;
  return OpenDevice();
}

// The device held since the program closed the port comes back into use: what arrived in
// between is dropped, as a fresh open would have it.
bool SerialDeviceLine::TakeUp() {
  if (const int error = SetTtyWires(fd_, wires_); error != 0 && !NoModemLines(error)) {
    EndHolding();  // gone meanwhile: try a fresh open
    return false;
  }
  DiscardTtyInput(fd_);
  open_ = true;
  problem_ = {};
  pacer_.Start(now_, CharacterTime(settings_));
  Configure(settings_);
  return IsOpen();
}

bool SerialDeviceLine::OpenDevice() {
  if (const int error = lock_.TakeLockFile(); error != 0) return FailOpen(-1, error);
  const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return FailOpen(-1, errno);
  // The name may have been changed under us since it was checked.
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return FailOpen(fd, ENOTTY);
  if (IsOwnTerminal(info.st_rdev)) {
    ::close(fd);
    lock_.Release();
    return Refused(OwnTerminalProblem(path_));
  }
  if (const int error = PortLock::TakeFlock(fd); error != 0) return FailOpen(fd, error);
  // The open raised RTS, which keys the transmitter: drop it before anything else.
  if (const int error = SetTtyWires(fd, wires_); error != 0 && !NoModemLines(error)) {
    return FailOpen(fd, error);
  }
  if (const int error = MakeTtyExclusive(fd); error != 0) return FailOpen(fd, error);
  if (const int error = saved_.Save(fd); error != 0) {
    ReleaseTtyExclusive(fd);
    return FailOpen(fd, error);
  }
  fd_ = fd;
  open_ = true;
  problem_ = {};
  pacer_.Start(now_, CharacterTime(settings_));
  Configure(settings_);
  return IsOpen();
}

bool SerialDeviceLine::FailOpen(int fd, int error) {
  if (fd >= 0) ::close(fd);
  lock_.Release();
  problem_ = OpenProblem(path_, error);
  return false;
}

void SerialDeviceLine::Close() {
  if (!IsOpen()) return;
  SetTtyWires(fd_, {});
  // Whatever is still queued would go out with the transmitter unkeyed.
  DiscardTtyOutput(fd_);
  open_ = false;
  input_.clear();
  pending_.clear();
  outputQueued_ = false;
}

// The device's own close: its settings as found but at speed 0, so that the next open does
// not raise the modem lines (HUPCL drops them at this close anyway).
void SerialDeviceLine::EndHolding() {
  if (!Holding()) return;
  SetTtyWires(fd_, {});
  DiscardTtyOutput(fd_);
  saved_.RestoreAtZeroSpeed(fd_);
  ReleaseTtyExclusive(fd_);
  Release();
}

void SerialDeviceLine::Release() {
  ::close(fd_);
  fd_ = -1;
  open_ = false;
  lock_.Release();
  input_.clear();
  pending_.clear();
  busy_ = false;
  outputQueued_ = false;
}

void SerialDeviceLine::Lose() {
  ReleaseTtyExclusive(fd_);
  Release();
  problem_ = LostProblem(path_);
}

void SerialDeviceLine::Check(int error) {
  if (IsOpen() && Gone(error)) Lose();
}

void SerialDeviceLine::Configure(const LineSettings& settings) {
  if (!IsOpen()) return;
  settings_ = settings;
  pacer_.SetCharacterTime(CharacterTime(settings));
  TtyHeld held;
  if (const int error = SetTty(fd_, settings, &held); error != 0) {
    if (Gone(error)) return Lose();
    problem_ = SetupProblem(path_, settings, error);
    return;
  }
  // A speed set where the tty held 0 raises DTR and RTS: put the wires back as they were.
  if (const int error = SetTtyWires(fd_, wires_); !NoModemLines(error)) Check(error);
  if (IsOpen()) problem_ = HeldProblem(path_, settings, held);
}

void SerialDeviceLine::SetWires(ModemWires wires) {
  if (!IsOpen()) return;
  wires_ = wires;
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

void SerialDeviceLine::CatchUp(Micros now) {
  now_ = now;
  pacer_.Advance(now);
  if (!IsOpen()) return;
  WritePending();
  if (IsOpen()) ReadInput(now);
}

void SerialDeviceLine::CatchUpBusy(Micros now) {
  now_ = now;
  pacer_.Advance(now);
  if (!IsOpen()) return;
  WritePending();
  const bool due = lastLookFound_ || now - lastLook_ >= kBusyLookInterval || now < lastLook_;
  if (IsOpen() && due) ReadInput(now);
}

void SerialDeviceLine::ReadInput(Micros now) {
  std::array<std::uint8_t, 512> buffer{};
  lastLook_ = now;
  lastLookFound_ = input_.size() >= kInputLimit;  // a full buffer did not look
  bool found = false;
  while (IsOpen() && input_.size() < kInputLimit) {
    const std::size_t room = std::min(buffer.size(), kInputLimit - input_.size());
    const ssize_t got = ::read(fd_, buffer.data(), room);
    if (got > 0 && !found) NoteFound(now);
    found = found || got > 0;
    if (got > 0) {
      // One by one at the back: a range inserted into an empty deque goes in at its front,
      // which takes a new block each time.
      for (ssize_t i = 0; i < got; ++i) input_.push_back(buffer[static_cast<std::size_t>(i)]);
      if (static_cast<std::size_t>(got) < room) return;  // all there was
      lastLookFound_ = true;                             // a full read: more may be waiting
      continue;
    }
    // A hung-up tty reads as end of file; a pseudo-terminal whose other side closed, EIO.
    if (got == 0) return Lose();
    if (errno != EAGAIN && errno != EINTR) return Lose();
    if (!found && now - lastFoundAt_ >= kFrameInterval) busy_ = false;  // quiet for a frame
    return;
  }
}

// Reads that find bytes less than a frame apart (two reads at one instant are one look) make
// the line busy, until a read finds nothing a frame after the last bytes.
void SerialDeviceLine::NoteFound(Micros now) {
  if (now > lastFoundAt_ && now - lastFoundAt_ < kFrameInterval) busy_ = true;
  lastFoundAt_ = now;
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
  if (!InputPending()) return std::nullopt;
  const std::uint8_t byte = input_.front();
  input_.pop_front();
  pacer_.Took();
  return byte;
}

Micros SerialDeviceLine::NextInputAt() const {
  return IsOpen() && !input_.empty() ? pacer_.NextAllowed() : kNoDeadline;
}

int SerialDeviceLine::WaitFd() const {
  return IsOpen() && input_.size() < kInputLimit && !busy_ ? fd_ : -1;
}

Micros SerialDeviceLine::NextLook() const {
  return IsOpen() && busy_ ? lastLook_ + kFrameInterval : kNoDeadline;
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
