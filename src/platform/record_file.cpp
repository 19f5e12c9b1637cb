#include "platform/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace stentor {
namespace {

// Closes the descriptor on every way out of a function.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

std::string Reason(const std::filesystem::path& path, std::string_view why) {
  return path.filename().string() + ": " + std::string(why);
}

std::string ErrnoReason(const std::filesystem::path& path) {
  return Reason(path, std::strerror(errno));
}

// Opens the path non-blocking and checks that it is a regular file; -1 with a reason when not.
int OpenRegular(const std::filesystem::path& path, int flags, std::string* problem) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    *problem = ErrnoReason(path);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *problem = Reason(path, "not a regular file");
    ::close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

}  // namespace

ReadOutcome ReadFileInPieces(const std::filesystem::path& path, std::size_t pieceSize,
                             const std::function<void(std::string_view piece)>& take,
                             std::string* problem) {
  const int raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (raw < 0 && errno == ENOENT) return ReadOutcome::Missing;
  if (raw < 0) {
    *problem = ErrnoReason(path);
    return ReadOutcome::Failed;
  }
  const Descriptor fd(raw);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    *problem = Reason(path, "not a regular file");
    return ReadOutcome::Failed;
  }
  std::string piece(std::max<std::size_t>(pieceSize, 1), '\0');
  for (;;) {
    const ssize_t got = ::read(fd.Get(), piece.data(), piece.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *problem = ErrnoReason(path);
      return ReadOutcome::Failed;
    }
    if (got == 0) return ReadOutcome::Read;
    take(std::string_view(piece.data(), static_cast<std::size_t>(got)));
  }
}

ReadOutcome ReadWholeFile(const std::filesystem::path& path, std::string* bytes,
                          std::string* problem) {
  bytes->clear();
  const ReadOutcome outcome = ReadFileInPieces(
      path, 1 << 16, [bytes](std::string_view piece) { bytes->append(piece); }, problem);
  if (outcome != ReadOutcome::Read) bytes->clear();
  return outcome;
}

bool AppendDurably(const std::filesystem::path& path, std::string_view header,
                   std::string_view bytes, std::string* problem) {
  const int raw = OpenRegular(path, O_WRONLY | O_APPEND | O_CREAT, problem);
  if (raw < 0) return false;
  const Descriptor fd(raw);
  const off_t before = ::lseek(fd.Get(), 0, SEEK_END);
  std::string text;
  if (before == 0) text = header;
  text += bytes;
  if (!WriteAll(fd.Get(), text) || ::fdatasync(fd.Get()) != 0) {
    *problem = ErrnoReason(path);
    if (before >= 0 && ::ftruncate(fd.Get(), before) == 0) ::fdatasync(fd.Get());
    return false;
  }
  return true;
}

}  // namespace stentor
