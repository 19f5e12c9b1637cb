#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace stentor {

// The locks by which serial programs on Linux keep off each other's ports, so that a port in
// use by another program is busy even for root (which TIOCEXCL does not stop):
// - the UUCP lock file LCK..NAME in the lock directory (/run/lock), holding the holder's PID
//   as ten characters and a line end; a lock whose process is gone is stale and removed, as
//   is one whose PID has gone to a process that started after the lock was written;
// - an exclusive flock on the open device.
// The lock file is taken before the device is opened (opening a port raises its modem lines,
// which must not happen under another program's feet), the flock right after.
class PortLock {
 public:
  // device: the path as the wiring names it (a link is followed for the name);
  // lockDir: where the lock files are; empty for the system's own.
  explicit PortLock(std::string device, std::filesystem::path lockDir = {});
  ~PortLock();
  PortLock(const PortLock&) = delete;
  PortLock& operator=(const PortLock&) = delete;

  // Takes the lock file: 0, or EBUSY when another living process holds it. A lock directory
  // that is not there or may not be written is no reason to refuse the port: 0, unlocked.
  int TakeLockFile();
  // The flock on the open device: 0 or EBUSY.
  static int TakeFlock(int fd);
  // Removes the lock file if this process holds it (the flock goes with the descriptor).
  void Release();

  // The lock file's name for a device: LCK.. and the device's path under /dev with '/' as '_'
  // (LCK..ttyUSB0, LCK..pts_3).
  static std::string LockName(std::string_view devicePath);
  const std::filesystem::path& LockFile() const { return lockFile_; }

 private:
  bool RemoveIfStale();

  std::string device_;
  std::filesystem::path lockDir_;
  std::filesystem::path lockFile_;
  bool held_ = false;
};

}  // namespace stentor
