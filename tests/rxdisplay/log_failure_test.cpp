#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "platform/file_size_limit.h"
#include "rxdisplay/log_file.h"
#include "rxdisplay/log_rig.h"

// Failures on the real file system, chosen to work for root as well: a directory in the
// file's place (opening and creating both fail), a link into a directory that does not exist,
// and a file size limit (a write stops short at the limit, as on a disk that fills; a limit
// of 0 makes every buffer write fail).
namespace stentor {
namespace {

class LogFailureTest : public ::testing::Test {
 protected:
  void ExpectFailureShown() {
    EXPECT_FALSE(rig_.log.LogOn());
    EXPECT_EQ(rig_.Label(), "LogErr");
    EXPECT_EQ(rig_.LabelAttrs(), LogRig::Six(0x4F));
    EXPECT_EQ(rig_.DosServices().PendingIo(), 0);
  }
  void ExpectIdleLabel() {
    EXPECT_EQ(rig_.Label(), "LogOn ");
    EXPECT_EQ(rig_.LabelAttrs(), LogRig::Six(0x70));
  }
  LogRig rig_;
};

struct ObstacleCase {
  const char* name;
  friend void PrintTo(const ObstacleCase& c, std::ostream* os) { *os << c.name; }
  std::function<void(const LogRig&)> place;
};

class NeitherOpenedNorCreated : public LogFailureTest,
                                public ::testing::WithParamInterface<ObstacleCase> {};

// F9 leaves the log off and says so on row 1 for a few seconds; received text is shown and
// the program goes on.
TEST_P(NeitherOpenedNorCreated, LeavesTheLogOffAndShowsTheFailure) {
  GetParam().place(rig_);
  rig_.log.ToggleLog();
  ExpectFailureShown();
  EXPECT_NO_THROW(rig_.FeedText("CQ CQ\rDE UA3"));
  EXPECT_EQ(rig_.RowText(4), "CQ CQ");
  rig_.clock.Advance(LogFile::kNoticeTime - 1);
  rig_.log.UpdateStatus();
  EXPECT_EQ(rig_.Label(), "LogErr");
  rig_.clock.Advance(1);
  rig_.log.UpdateStatus();
  ExpectIdleLabel();
}

// The next F9 tries again, and the notice runs from that last try.
TEST_P(NeitherOpenedNorCreated, NextF9TriesAgain) {
  GetParam().place(rig_);
  rig_.log.ToggleLog();
  rig_.clock.Advance(LogFile::kNoticeTime - 1);
  rig_.log.ToggleLog();
  ExpectFailureShown();
  rig_.clock.Advance(LogFile::kNoticeTime - 1);
  rig_.log.UpdateStatus();
  EXPECT_EQ(rig_.Label(), "LogErr");

  std::filesystem::remove(rig_.PathOf());
  rig_.log.ToggleLog();
  EXPECT_TRUE(rig_.log.LogOn());
  EXPECT_EQ(rig_.Label(), "LogOff");
  rig_.clock.Advance(LogFile::kNoticeTime);
  rig_.log.UpdateStatus();
  EXPECT_EQ(rig_.Label(), "LogOff");
  rig_.FeedText("TNX");
  rig_.log.ToggleLog();
  EXPECT_EQ(rig_.File(), kSwitchOn + "TNX");
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, NeitherOpenedNorCreated,
    ::testing::Values(ObstacleCase{"DirectoryOfThatName",
                                   [](const LogRig& rig) {
                                     std::filesystem::create_directory(rig.PathOf());
                                   }},
                      ObstacleCase{"LinkIntoAMissingDirectory",
                                   [](const LogRig& rig) {
                                     std::filesystem::create_symlink(
                                         rig.dir.Path() / "missing" / "RTTYLOG.txt", rig.PathOf());
                                   }}),
    [](const ::testing::TestParamInfo<ObstacleCase>& param) { return param.param.name; });

// The disk fills in mid-session: logging stops without ending the program, every byte up to
// the full disk stays in the file, and the next F9 continues the file.
TEST_F(LogFailureTest, DiskFullInMidSessionStopsLoggingOnly) {
  const std::string old = "09:40>OLD SESSION\r\n";
  rig_.dir.Write("RTTYLOG.txt", old);
  constexpr std::size_t kLimit = 300;
  FileSizeLimit limit(kLimit);
  rig_.log.ToggleLog();
  std::string sent;
  for (int line = 0; line < 20; ++line) sent += "CQ CQ DE UA3XYZ PSE K\r";
  ASSERT_NO_THROW(rig_.FeedText(sent));
  ExpectFailureShown();
  std::string logged = old + kSwitchOn;
  for (int line = 0; line < 20; ++line) logged += "CQ CQ DE UA3XYZ PSE K\r\n09:41>";
  EXPECT_EQ(rig_.File(), logged.substr(0, kLimit));
  EXPECT_EQ(rig_.RowText(14), "09:41>");  // the screen went on

  limit.Lift();
  rig_.log.ToggleLog();
  EXPECT_EQ(rig_.Label(), "LogOff");
  rig_.FeedText("TNX");
  rig_.log.ToggleLog();
  EXPECT_EQ(rig_.File(), logged.substr(0, kLimit) + kSwitchOn + "TNX");
}

struct FullDeviceCase {
  const char* name;
  friend void PrintTo(const FullDeviceCase& c, std::ostream* os) { *os << c.name; }
  std::function<void(LogRig&)> act;
};

class FullDevice : public LogFailureTest, public ::testing::WithParamInterface<FullDeviceCase> {};

// Opening succeeds and the header waits in the buffer; the first buffer write fails.
TEST_P(FullDevice, FailedBufferWriteStopsLoggingOnly) {
  const FileSizeLimit full(0);
  rig_.log.ToggleLog();
  ASSERT_TRUE(rig_.log.LogOn());
  ASSERT_NO_THROW(GetParam().act(rig_));
  ExpectFailureShown();
  EXPECT_NO_THROW(rig_.FeedText("MORE TEXT\r"));
  rig_.log.ToggleLog();  // tries again: the device opens, the header waits in the buffer
  EXPECT_EQ(rig_.Label(), "LogOff");
}

INSTANTIATE_TEST_SUITE_P(
    Writes, FullDevice,
    ::testing::Values(FullDeviceCase{"WhenTheBufferFills",
                                     [](LogRig& rig) {
                                       rig.FeedText(std::string(100, 'E') + "\r");
                                     }},
                      FullDeviceCase{"AtTheClose", [](LogRig& rig) { rig.log.ToggleLog(); }}),
    [](const ::testing::TestParamInfo<FullDeviceCase>& param) { return param.param.name; });

// A close that fails at the end of the program neither ends it again nor stops the chain.
TEST_F(LogFailureTest, ExitHookGoesOnPastAFailedClose) {
  const FileSizeLimit full(0);
  bool nextRan = false;
  rig_.DosServices().SetExitProc([&nextRan] { nextRan = true; });
  rig_.log.InstallExitHook();
  rig_.log.ToggleLog();
  rig_.FeedText("CQ");
  EXPECT_EQ(rig_.DosServices().RunExitChain(), std::nullopt);
  EXPECT_TRUE(nextRan);
  EXPECT_FALSE(rig_.log.LogOn());
  EXPECT_EQ(rig_.DosServices().PendingIo(), 0);
}

}  // namespace
}  // namespace stentor

namespace stentor {
namespace {

// A log that is there but may not be read (so it cannot be continued) while a new one could be
// created: F9 must not empty it. Run in a child as an ordinary user, since root reads any file.
TEST_F(LogFailureTest, ALogThatCannotBeContinuedIsNotEmptied) {
  const std::filesystem::path log = rig_.PathOf();
  rig_.dir.Write("RTTYLOG.txt", "earlier contacts\r\n");
  constexpr uid_t kNobody = 65534;
  std::filesystem::permissions(rig_.dir.Path(), std::filesystem::perms::all);
  std::filesystem::permissions(log, std::filesystem::perms::owner_write);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(log.c_str(), kNobody, kNobody), 0);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(3);
    rig_.log.ToggleLog();
    ::_exit(rig_.log.LogOn() ? 1 : (rig_.Label() == "LogErr" ? 0 : 2));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: logging on; 2: no failure shown; 3: no user change";
  std::filesystem::permissions(log, std::filesystem::perms::owner_all);
  EXPECT_EQ(rig_.File(), "earlier contacts\r\n");
}

}  // namespace
}  // namespace stentor
