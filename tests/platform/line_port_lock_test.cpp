#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/lines/port_lock.h"

namespace stentor {
namespace {

namespace fs = std::filesystem;

// A lock directory of the test's own, so that nothing of the machine's is touched.
class PortLockTest : public ::testing::Test {
 protected:
  ~PortLockTest() override {
    std::error_code error;
    fs::remove_all(dir_, error);
  }
  static fs::path MakeDir() {
    std::string pattern = (fs::temp_directory_path() / "stentor-lock-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }
  fs::path File() const { return dir_ / "LCK..ttyUSB7"; }
  void WriteLock(const std::string& text) const { std::ofstream(File()) << text; }
  std::string ReadLock() const {
    std::ifstream in(File());
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static std::string PidText(pid_t pid) {
    const std::string digits = std::to_string(pid);
    return std::string(10 - digits.size(), ' ') + digits + "\n";
  }
  static pid_t DeadPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }

  fs::path dir_ = MakeDir();
};

TEST(PortLockNames, FollowTheUucpConvention) {
  EXPECT_EQ(PortLock::LockName("/dev/ttyUSB0"), "LCK..ttyUSB0");
  EXPECT_EQ(PortLock::LockName("/dev/pts/3"), "LCK..pts_3");
  EXPECT_EQ(PortLock::LockName("/home/op/rig"), "LCK..rig");
}

TEST_F(PortLockTest, TakesHoldsAndReleasesTheLockFile) {
  {
    PortLock lock("/dev/ttyUSB7", dir_);
    EXPECT_EQ(lock.LockFile(), File());
    EXPECT_EQ(lock.TakeLockFile(), 0);
    EXPECT_EQ(ReadLock(), PidText(::getpid()));
    PortLock again("/dev/ttyUSB7", dir_);
    EXPECT_EQ(again.TakeLockFile(), 0) << "this process holds it already";
  }
  EXPECT_FALSE(fs::exists(File()));
}

struct HolderCase {
  const char* what;
  std::string text;
  int result;
};

TEST_F(PortLockTest, ALivingHolderMakesThePortBusyAndAStaleLockGoes) {
  const HolderCase cases[] = {
      {"living (pid 1)", PidText(1), EBUSY},
      {"dead", PidText(DeadPid()), 0},
      {"no pid", "garbage\n", 0},
      {"empty", "", 0},
  };
  for (const HolderCase& c : cases) {
    WriteLock(c.text);
    PortLock lock("/dev/ttyUSB7", dir_);
    EXPECT_EQ(lock.TakeLockFile(), c.result) << c.what;
    EXPECT_EQ(ReadLock(), c.result == 0 ? PidText(::getpid()) : c.text) << c.what;
    lock.Release();
    EXPECT_EQ(fs::exists(File()), c.result != 0) << c.what;
    fs::remove(File());
  }
}

// A PID given to another process since the lock's holder ended: that process started after
// the lock was written, so the lock is stale. The same process behind a newer lock holds it.
TEST_F(PortLockTest, APidReusedSinceTheLockWasWrittenIsStale) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  WriteLock(PidText(child));
  PortLock held("/dev/ttyUSB7", dir_);
  EXPECT_EQ(held.TakeLockFile(), EBUSY) << "written after the process started";

  const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, File().c_str(), anHourAgo, 0), 0);
  PortLock stale("/dev/ttyUSB7", dir_);
  EXPECT_EQ(stale.TakeLockFile(), 0) << "written before the process started";
  EXPECT_EQ(ReadLock(), PidText(::getpid()));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST_F(PortLockTest, NoLockDirectoryIsNoReasonToRefuse) {
  PortLock lock("/dev/ttyUSB7", dir_ / "missing");
  EXPECT_EQ(lock.TakeLockFile(), 0);
}

TEST_F(PortLockTest, AFlockOfAnotherOpenIsBusy) {
  const fs::path device = dir_ / "device";
  std::ofstream(device) << "";
  const int mine = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
  const int other = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(mine, 0);
  ASSERT_GE(other, 0);
  EXPECT_EQ(PortLock::TakeFlock(other), 0);
  EXPECT_EQ(PortLock::TakeFlock(mine), EBUSY);
  ::close(other);
  EXPECT_EQ(PortLock::TakeFlock(mine), 0);
  ::close(mine);
}

}  // namespace
}  // namespace stentor
