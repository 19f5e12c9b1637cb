#include "platform/lines/device_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace stentor {
namespace {

constexpr unsigned kTtyMajor = 5;
constexpr unsigned kTtyMinor = 0;      // /dev/tty
constexpr unsigned kConsoleMinor = 1;  // /dev/console
constexpr std::size_t kReadLimit = 4096;
constexpr int kTtyNrField = 7;  // of /proc/self/stat
constexpr std::string_view kDevPrefix = "/dev/";

// A small file of the kernel's, read with a bound and without blocking.
std::string ReadSmallFile(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::array<char, kReadLimit> bytes{};
  const ssize_t got = ::read(fd, bytes.data(), bytes.size());
  ::close(fd);
  return got > 0 ? std::string(bytes.data(), static_cast<std::size_t>(got)) : std::string();
}

// The controlling terminal's device number from /proc/self/stat; 0 for none.
dev_t ControllingTerminal() {
  const std::string stat = ReadSmallFile("/proc/self/stat");
  // The command name (field 2) is in parentheses and may hold blanks: count from its end.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::size_t at = close + 1;
  for (int field = 2; field < kTtyNrField && at != std::string::npos; ++field) {
    at = stat.find(' ', at + 1);
  }
  if (at == std::string::npos) return 0;
  long long number = 0;
  const char* begin = stat.data() + at + 1;
  std::from_chars(begin, stat.data() + stat.size(), number);
  return static_cast<dev_t>(number);
}

// The descriptor is a terminal, and that device.
bool SameAsDescriptor(int fd, dev_t device) {
  struct stat info {};
  return ::isatty(fd) == 1 && ::fstat(fd, &info) == 0 && info.st_rdev == device;
}

}  // namespace

bool IsOwnTerminal(dev_t device) {
  if (device == makedev(kTtyMajor, kTtyMinor)) return true;
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (SameAsDescriptor(fd, device)) return true;
  }
  const dev_t controlling = ControllingTerminal();
  return controlling != 0 && controlling == device;
}

std::string ActiveConsoles() {
  return ReadSmallFile("/sys/class/tty/console/active");
}

bool IsActiveConsole(std::string_view path, dev_t device, std::string_view activeConsoles) {
  if (device == makedev(kTtyMajor, kConsoleMinor)) return true;
  std::error_code error;
  std::string name = std::filesystem::canonical(std::string(path), error).string();
  if (error) name = std::string(path);
  if (!name.starts_with(kDevPrefix)) return false;
  name.erase(0, kDevPrefix.size());
  while (!activeConsoles.empty()) {
    const std::size_t start = activeConsoles.find_first_not_of(" \t\n");
    if (start == std::string_view::npos) break;
    activeConsoles.remove_prefix(start);
    const std::size_t end = activeConsoles.find_first_of(" \t\n");
    if (activeConsoles.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    activeConsoles.remove_prefix(end);
  }
  return false;
}

}  // namespace stentor
