// The stentor program itself, started as a user would start it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pty_session.h"
#include "stentor_binary.h"
#include "temp_dir.h"

namespace stentor::e2e {
namespace {

TEST(StentorStartup, VersionPrintsAndExitsZero) {
  TempDir dir;
  PtySession s(StentorOptions(dir.Path(), {"--version"}));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0)) << s.Dump();
  EXPECT_THAT(s.RowText(1), ::testing::StartsWith("stentor ")) << s.Dump();
  EXPECT_FALSE(s.AltScreen());
}

}  // namespace
}  // namespace stentor::e2e
