#include "platform/dos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stentor {
namespace {

// Installs a handler that logs its name and, when chained, hands over to the one it displaced.
void Install(Dos& dos, std::vector<std::string>& log, std::string name, bool chained) {
  Dos::ExitHandler displaced = dos.ExitProc();
  dos.SetExitProc([&dos, &log, name, chained, displaced] {
    log.push_back(name);
    if (chained) dos.SetExitProc(displaced);
  });
}

TEST(DosTest, ExitChainRunsNewestFirstWhileHandlersHandOver) {
  Dos dos(".");
  std::vector<std::string> log;
  Install(dos, log, "first", true);
  Install(dos, log, "second", true);
  Install(dos, log, "third", true);
  EXPECT_FALSE(dos.RunExitChain().has_value());
  EXPECT_EQ(log, (std::vector<std::string>{"third", "second", "first"}));
  EXPECT_FALSE(dos.ExitProc());
  dos.RunExitChain();
  EXPECT_EQ(log.size(), 3u);
}

TEST(DosTest, HandlerThatDoesNotHandOverEndsTheChain) {
  Dos dos(".");
  std::vector<std::string> log;
  Install(dos, log, "first", true);
  Install(dos, log, "second", false);
  Install(dos, log, "third", true);
  dos.RunExitChain();
  EXPECT_EQ(log, (std::vector<std::string>{"third", "second"}));
}

TEST(DosTest, HandlerInstalledDuringTheChainRunsToo) {
  Dos dos(".");
  std::vector<std::string> log;
  dos.SetExitProc([&] {
    log.push_back("outer");
    dos.SetExitProc([&] { log.push_back("late"); });
  });
  dos.RunExitChain();
  EXPECT_EQ(log, (std::vector<std::string>{"outer", "late"}));
}

TEST(DosTest, HandlerThatEndsTheProgramLetsTheChainGoOn) {
  Dos dos(".");
  std::vector<std::string> log;
  Install(dos, log, "first", true);
  Dos::ExitHandler displaced = dos.ExitProc();
  dos.SetExitProc([&dos, &log, displaced] {
    log.push_back("failing");
    dos.SetExitProc(displaced);
    dos.RunError(dos_error::kFileNotOpen, "ToggleLog");
  });
  EXPECT_EQ(dos.RunExitChain()->report, "Runtime error 103 at ToggleLog.");
  EXPECT_EQ(log, (std::vector<std::string>{"failing", "first"}));
  EXPECT_FALSE(dos.RunExitChain().has_value());
}

TEST(DosTest, HaltUnwindsWithTheCodeAndNoReport) {
  Dos dos(".");
  bool ran = false;
  dos.SetExitProc([&] { ran = true; });
  try {
    dos.Halt(255);
    FAIL() << "Halt returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 255);
    EXPECT_EQ(end.report, "");
  }
  EXPECT_FALSE(ran);  // main runs the chain
}

TEST(DosTest, IoCheckReportsThePendingCode) {
  Dos dos(".");
  dos.SetIoError(dos_error::kDiskWriteError);
  try {
    dos.IoCheck("LogWrite");
    FAIL() << "IoCheck returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 101);
    EXPECT_EQ(end.report, "Runtime error 101 at LogWrite.");
  }
  EXPECT_EQ(dos.PendingIo(), 0);
}

TEST(DosTest, IoCheckWithNothingPendingGoesOn) {
  Dos dos(".");
  EXPECT_NO_THROW(dos.IoCheck("anywhere"));
}

TEST(DosTest, FirstErrorStaysUntilRead) {
  Dos dos(".");
  dos.SetIoError(dos_error::kFileNotFound);
  dos.SetIoError(dos_error::kFileNotOpen);
  EXPECT_EQ(dos.PendingIo(), 2);
  EXPECT_EQ(dos.IoResult(), 2);
  EXPECT_EQ(dos.IoResult(), 0);
  dos.SetIoError(dos_error::kFileNotOpen);
  EXPECT_EQ(dos.IoResult(), 103);
}

TEST(DosTest, RunErrorReportsCodeAndPlace) {
  Dos dos(".");
  try {
    dos.RunError(dos_error::kHeapOverflow, "SetLine");
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 203);
    EXPECT_EQ(end.report, "Runtime error 203 at SetLine.");
  }
}

}  // namespace
}  // namespace stentor
