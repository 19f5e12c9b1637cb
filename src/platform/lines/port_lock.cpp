#include "platform/lines/port_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>

namespace stentor {
namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 2> kLockDirs = {"/run/lock", "/var/lock"};
constexpr std::string_view kDevPrefix = "/dev/";
constexpr int kPidWidth = 10;
constexpr std::size_t kMaxLockBytes = 64;

fs::path SystemLockDir() {
  for (const char* dir : kLockDirs) {
    std::error_code error;
    if (fs::is_directory(dir, error)) return dir;
  }
  return {};
}

// The PID a lock file names; 0 when it names none that can be read.
pid_t LockHolder(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  std::array<char, kMaxLockBytes> bytes{};
  const ssize_t got = ::read(fd, bytes.data(), bytes.size());
  ::close(fd);
  if (got <= 0) return 0;
  const char* at = bytes.data();
  const char* end = at + got;
  while (at < end && *at == ' ') ++at;
  long pid = 0;
  if (std::from_chars(at, end, pid).ec != std::errc() || pid <= 0) return 0;
  return static_cast<pid_t>(pid);
}

bool Alive(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

std::string ReadProcFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::array<char, 4096> bytes{};
  const ssize_t got = ::read(fd, bytes.data(), bytes.size());
  ::close(fd);
  return got > 0 ? std::string(bytes.data(), static_cast<std::size_t>(got)) : std::string();
}

// When the process started, in seconds since the epoch; 0 when that cannot be read.
double ProcessStart(pid_t pid) {
  constexpr int kStartTimeField = 22;  // of /proc/PID/stat, counting from 1
  const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
  // The command name (field 2) is in parentheses and may hold blanks: count from its end.
  std::size_t at = stat.rfind(')');
  for (int field = 2; field < kStartTimeField && at != std::string::npos; ++field) {
    at = stat.find(' ', at + 1);
  }
  const std::string system = ReadProcFile("/proc/stat");
  const std::size_t boot = system.find("\nbtime ");
  if (at == std::string::npos || boot == std::string::npos) return 0;
  long long ticks = 0;
  long long bootTime = 0;
  std::from_chars(stat.data() + at + 1, stat.data() + stat.size(), ticks);
  std::from_chars(system.data() + boot + 7, system.data() + system.size(), bootTime);
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  if (ticks <= 0 || bootTime <= 0 || ticksPerSecond <= 0) return 0;
  return static_cast<double>(bootTime) +
         static_cast<double>(ticks) / static_cast<double>(ticksPerSecond);
}

// A process that started after the lock file was written cannot have written it: the PID
// has been given to another process since its holder ended.
bool StartedAfter(pid_t pid, const fs::path& file) {
  constexpr double kSlack = 2.0;  // seconds: the boot time in /proc/stat is whole seconds
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return false;
  const double written =
      static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
  const double start = ProcessStart(pid);
  return start > 0 && start > written + kSlack;
}

// Writes this process's lock into a file of its own and links it into place, so that the
// lock file appears whole or not at all.
int LinkLock(const fs::path& dir, const fs::path& file) {
  const fs::path temp = dir / ("LTMP." + std::to_string(::getpid()));
  // The lock directory is open to every user: whatever stands under the temporary name is
  // replaced, never written through (a link) or waited on (a FIFO).
  ::unlink(temp.c_str());
  const int fd =
      ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  std::array<char, kMaxLockBytes> text{};
  const int length = std::snprintf(text.data(), text.size(), "%*d\n", kPidWidth, ::getpid());
  const bool written = ::write(fd, text.data(), static_cast<std::size_t>(length)) == length;
  ::close(fd);
  const int result = !written ? EIO : ::link(temp.c_str(), file.c_str()) == 0 ? 0 : errno;
  ::unlink(temp.c_str());
  return result;
}

}  // namespace

PortLock::PortLock(std::string device, std::filesystem::path lockDir)
    : device_(std::move(device)), lockDir_(lockDir.empty() ? SystemLockDir() : std::move(lockDir)) {
  std::error_code error;
  const fs::path real = fs::canonical(device_, error);
  if (!lockDir_.empty()) lockFile_ = lockDir_ / LockName(error ? device_ : real.string());
}

PortLock::~PortLock() {
  Release();
}

std::string PortLock::LockName(std::string_view devicePath) {
  std::string name(devicePath);
  if (name.starts_with(kDevPrefix)) {
    name.erase(0, kDevPrefix.size());
  } else {
    name = fs::path(name).filename().string();
  }
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return "LCK.." + name;
}

int PortLock::TakeLockFile() {
  if (held_ || lockFile_.empty()) return 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int error = LinkLock(lockDir_, lockFile_);
    if (error == 0) {
      held_ = true;
      return 0;
    }
    if (error != EEXIST) return 0;  // no lock directory to write in: nobody can lock there
    if (LockHolder(lockFile_) == ::getpid()) {
      held_ = true;  // left by this process
      return 0;
    }
    if (!RemoveIfStale()) return EBUSY;
  }
  return EBUSY;
}

// A lock of a process that is gone, or one that names no process, is removed; so is one
// whose PID now belongs to a process that started after the lock was written.
bool PortLock::RemoveIfStale() {
  const pid_t holder = LockHolder(lockFile_);
  if (holder != 0 && Alive(holder) && !StartedAfter(holder, lockFile_)) return false;
  return ::unlink(lockFile_.c_str()) == 0 || errno == ENOENT;
}

int PortLock::TakeFlock(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  return errno == EWOULDBLOCK ? EBUSY : 0;
}

void PortLock::Release() {
  if (!held_) return;
  held_ = false;
  if (LockHolder(lockFile_) == ::getpid()) ::unlink(lockFile_.c_str());
}

}  // namespace stentor
