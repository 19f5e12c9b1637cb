#include "platform/dos_text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

namespace stentor {
namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr std::size_t kReadChunk = 4096;
constexpr mode_t kCreateMode = 0666;

bool DirectoryExists(const std::filesystem::path& dir) {
  std::error_code error;
  return std::filesystem::is_directory(dir.empty() ? "." : dir, error);
}

// The DOS error code for a failed open(2) of path.
int OpenErrorCode(int error, const std::filesystem::path& path) {
  switch (error) {
    case ENOENT:
      return DirectoryExists(path.parent_path()) ? dos_error::kFileNotFound
                                                 : dos_error::kPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    default:  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY, ...
      return dos_error::kAccessDenied;
  }
}

// Writes all of the bytes; false when the device took fewer.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

ssize_t ReadSome(int fd, std::uint8_t* data, std::size_t size, off_t offset = -1) {
  for (;;) {
    const ssize_t got = offset < 0 ? ::read(fd, data, size) : ::pread(fd, data, size, offset);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

DosTextFile::~DosTextFile() {
  CloseQuietly();
}

// Writes out and closes without reporting anything (and without touching dos_, which may be
// gone when the file is destroyed).
void DosTextFile::CloseQuietly() {
  if (fd_ < 0) return;
  if (mode_ == Mode::kOutput) WriteAll(fd_, buffer_.data(), buffer_.size());
  ::close(fd_);
  fd_ = -1;
  mode_ = Mode::kClosed;
  buffer_.clear();
}

void DosTextFile::Assign(std::string_view name) {
  name_ = std::string(name);
  std::filesystem::path path(name_);
  if (path.is_relative()) path = dos_.CurrentDirectory() / path;
  path_ = ResolveDosName(path.parent_path(), path.filename().string());
}

bool DosTextFile::Open(int flags, Mode mode) {
  if (dos_.PendingIo() != 0) return false;
  CloseQuietly();
  if (name_.empty()) {
    dos_.SetIoError(dos_error::kFileNotFound);
    return false;
  }
  Assign(name_);  // the file may have come or gone since the name was bound
  // Only a regular file (or a link to one) is a text file. Anything else in its place is not
  // even opened: opening a device can have effects of its own (a serial port raises its modem
  // lines), and a FIFO would hold the program up. The open is non-blocking all the same, for
  // what may take the file's place in between; for a regular file the flag changes nothing.
  if (struct stat before{}; ::stat(path_.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
    dos_.SetIoError(dos_error::kAccessDenied);
    return false;
  }
  const int fd = ::open(path_.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kCreateMode);
  if (fd < 0) {
    dos_.SetIoError(OpenErrorCode(errno, path_));
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    dos_.SetIoError(dos_error::kAccessDenied);
    return false;
  }
  fd_ = fd;
  mode_ = mode;
  buffer_.clear();
  readPos_ = 0;
  sawCtrlZ_ = false;
  return true;
}

void DosTextFile::Reset() {
  if (dos_.PendingIo() != 0) return;
  Assign(name_);
  // Only a regular file is read: a FIFO, a device or a directory in its place could block,
  // never end or have effects of its own when opened, so it is not opened at all. The file
  // is opened without waiting and checked again once open, in case it changed meanwhile.
  struct stat info {};
  if (!name_.empty() && ::stat(path_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    dos_.SetIoError(dos_error::kAccessDenied);
    return;
  }
  if (!Open(O_RDONLY | O_NONBLOCK | O_NOCTTY, Mode::kInput)) return;
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    CloseQuietly();
    dos_.SetIoError(dos_error::kAccessDenied);
  }
}

void DosTextFile::Rewrite() {
  Open(O_WRONLY | O_CREAT | O_TRUNC, Mode::kOutput);
}

void DosTextFile::Append() {
  if (!Open(O_RDWR, Mode::kOutput)) return;
  if (!CutAtEndMark()) {
    ::close(fd_);
    fd_ = -1;
    mode_ = Mode::kClosed;
  }
}

// Cuts the file at the first end-of-file mark in its last kBufferSize bytes and places the
// write position at the (new) end.
bool DosTextFile::CutAtEndMark() {
  const off_t size = ::lseek(fd_, 0, SEEK_END);
  if (size < 0) return true;  // a device: there is no end to look at
  const off_t tailStart = std::max<off_t>(0, size - static_cast<off_t>(kBufferSize));
  std::array<std::uint8_t, kBufferSize> tail{};
  const ssize_t got =
      ReadSome(fd_, tail.data(), static_cast<std::size_t>(size - tailStart), tailStart);
  if (got < 0) {
    dos_.SetIoError(dos_error::kDiskReadError);
    return false;
  }
  const auto end = tail.begin() + got;
  const auto mark = std::find(tail.begin(), end, kCtrlZ);
  if (mark == end) return true;
  const off_t cut = tailStart + (mark - tail.begin());
  if (::ftruncate(fd_, cut) != 0 || ::lseek(fd_, cut, SEEK_SET) < 0) {
    dos_.SetIoError(dos_error::kAccessDenied);
    return false;
  }
  return true;
}

void DosTextFile::Close() {
  if (dos_.PendingIo() != 0) return;
  if (fd_ < 0) {
    dos_.SetIoError(dos_error::kFileNotOpen);
    return;
  }
  if (mode_ == Mode::kOutput) WriteOutBuffer();
  if (::close(fd_) != 0 && mode_ == Mode::kOutput && errno != EINTR) {
    dos_.SetIoError(dos_error::kDiskWriteError);
  }
  fd_ = -1;
  mode_ = Mode::kClosed;
  buffer_.clear();
}

bool DosTextFile::ReadyFor(Mode mode) {
  if (dos_.PendingIo() != 0) return false;
  if (fd_ < 0) {
    dos_.SetIoError(dos_error::kFileNotOpen);
    return false;
  }
  if (mode_ != mode) {
    dos_.SetIoError(mode == Mode::kInput ? dos_error::kFileNotOpenForInput
                                         : dos_error::kFileNotOpenForOutput);
    return false;
  }
  return true;
}

bool DosTextFile::FillReadBuffer() {
  buffer_.resize(kReadChunk);
  const ssize_t got = ReadSome(fd_, buffer_.data(), buffer_.size());
  if (got < 0) dos_.SetIoError(dos_error::kDiskReadError);
  buffer_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  readPos_ = 0;
  return got > 0;
}

// The next byte without taking it; -1 at the end of the file or after a read error.
int DosTextFile::PeekByte() {
  if (sawCtrlZ_) return kCtrlZ;
  if (readPos_ >= buffer_.size() && !FillReadBuffer()) return -1;
  const std::uint8_t byte = buffer_[readPos_];
  if (byte == kCtrlZ) sawCtrlZ_ = true;
  return byte;
}

bool DosTextFile::Eof() {
  if (!ReadyFor(Mode::kInput)) return true;
  const int next = PeekByte();
  return next < 0 || next == kCtrlZ;
}

CountedString DosTextFile::ReadLine() {
  CountedString line;
  if (!ReadyFor(Mode::kInput)) return line;
  for (int byte = PeekByte(); byte >= 0 && byte != kCtrlZ; byte = PeekByte()) {
    ++readPos_;
    if (byte == kCr) {
      if (PeekByte() == kLf) ++readPos_;
      break;
    }
    line.AppendByte(static_cast<std::uint8_t>(byte));  // past 255 bytes: skipped
  }
  return line;
}

std::string DosTextFile::ReadBytes(std::size_t limit, bool& cut) {
  cut = false;
  std::string bytes;
  if (!ReadyFor(Mode::kInput)) return bytes;
  for (;;) {
    if (readPos_ >= buffer_.size() && !FillReadBuffer()) return bytes;
    const std::size_t take = std::min(buffer_.size() - readPos_, limit - bytes.size());
    bytes.append(reinterpret_cast<const char*>(buffer_.data() + readPos_), take);
    readPos_ += take;
    if (bytes.size() == limit) {
      cut = readPos_ < buffer_.size() || FillReadBuffer();
      return bytes;
    }
  }
}

void DosTextFile::Write(std::string_view bytes) {
  if (!ReadyFor(Mode::kOutput)) return;
  for (const char c : bytes) {
    buffer_.push_back(static_cast<std::uint8_t>(c));
    if (buffer_.size() < kBufferSize) continue;
    WriteOutBuffer();
    if (dos_.PendingIo() != 0) return;
  }
}

void DosTextFile::Flush() {
  if (ReadyFor(Mode::kOutput)) WriteOutBuffer();
}

// Writes the buffer to the file; what the device did not take is lost, with 101 pending.
void DosTextFile::WriteOutBuffer() {
  if (buffer_.empty()) return;
  const bool complete = WriteAll(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  if (!complete) dos_.SetIoError(dos_error::kDiskWriteError);
}

}  // namespace stentor
