#include "platform/clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/pc.h"

namespace stentor {
namespace {

bool Same(TimeOfDay a, TimeOfDay b) {
  return a.hour == b.hour && a.minute == b.minute && a.second == b.second &&
         a.hundredths == b.hundredths;
}

struct TimeCase {
  TimeOfDay set;
  Micros advance;
  TimeOfDay expected;
};

TEST(ManualClockTest, TimeOfDayRunsOnWithTheMonotonicClock) {
  const TimeCase cases[] = {
      {{12, 0, 0, 0}, 0, {12, 0, 0, 0}},
      {{9, 41, 59, 99}, 10'000, {9, 42, 0, 0}},
      {{9, 59, 59, 50}, 1'500'000, {10, 0, 1, 0}},
      {{23, 59, 59, 99}, 10'000, {0, 0, 0, 0}},  // past midnight
      {{0, 0, 0, 0}, 9'999, {0, 0, 0, 0}},       // hundredths are whole
      {{1, 2, 3, 4}, 3600 * kMicrosPerSecond, {2, 2, 3, 4}},
  };
  for (const TimeCase& c : cases) {
    ManualClock clock;
    clock.Advance(12'345);  // setting the time works at any monotonic moment
    clock.SetTime(c.set);
    clock.Advance(c.advance);
    const TimeOfDay t = clock.Time();
    EXPECT_TRUE(Same(t, c.expected))
        << int(c.set.hour) << ":" << int(c.set.minute) << " +" << c.advance << " -> " << int(t.hour)
        << ":" << int(t.minute) << ":" << int(t.second) << "." << int(t.hundredths);
  }
}

TEST(ManualClockTest, NextSecondIsTheNextChangeOfTheSecond) {
  ManualClock clock;
  clock.SetTime({8, 0, 0, 25});
  EXPECT_EQ(clock.NextSecond(), clock.Monotonic() + 750'000);
  clock.Advance(750'000);
  EXPECT_EQ(clock.NextSecond(), clock.Monotonic() + kMicrosPerSecond);  // on the boundary
}

TEST(ManualClockTest, DateIsAsSet) {
  ManualClock clock;
  clock.SetDate({2003, 3, 7});
  EXPECT_EQ(clock.Date().year, 2003);
  EXPECT_EQ(clock.Date().month, 3);
  EXPECT_EQ(clock.Date().day, 7);
}

struct UtcCase {
  TimeOfDay local;
  Micros offset;  // local minus UTC
  DosDate utcDate;
  TimeOfDay utcTime;
};

class ManualClockUtcTest : public ::testing::TestWithParam<UtcCase> {};

TEST_P(ManualClockUtcTest, UtcIsLocalTimeLessTheOffsetWithTheDateMovedAcrossMidnight) {
  const UtcCase& c = GetParam();
  ManualClock clock;
  clock.SetDate({2026, 12, 31});
  clock.SetTime(c.local);
  clock.SetUtcOffset(c.offset);
  const CivilTime utc = clock.Utc();
  EXPECT_TRUE(Same(utc.time, c.utcTime)) << int(utc.time.hour) << ":" << int(utc.time.minute);
  EXPECT_EQ(utc.date.year, c.utcDate.year);
  EXPECT_EQ(utc.date.month, c.utcDate.month);
  EXPECT_EQ(utc.date.day, c.utcDate.day);
  EXPECT_TRUE(Same(clock.Time(), c.local)) << "local time stays as set";
}

constexpr Micros kHour = 3600 * kMicrosPerSecond;

INSTANTIATE_TEST_SUITE_P(
    Offsets, ManualClockUtcTest,
    ::testing::Values(UtcCase{{9, 21, 0, 0}, -5 * kHour, {2026, 12, 31}, {14, 21, 0, 0}},
                      UtcCase{{22, 0, 0, 0}, -5 * kHour, {2027, 1, 1}, {3, 0, 0, 0}},
                      UtcCase{{8, 30, 0, 0}, 13 * kHour, {2026, 12, 30}, {19, 30, 0, 0}},
                      UtcCase{{0, 0, 0, 0}, 0, {2026, 12, 31}, {0, 0, 0, 0}}));

TEST(PcClockTest, SetUtcTurnsTheDosClockToUtc) {
  ManualClock clock;
  clock.SetDate({2026, 12, 24});
  clock.SetTime({20, 15, 0, 0});
  clock.SetUtcOffset(-5 * kHour);
  Pc pc(clock, std::filesystem::temp_directory_path());
  EXPECT_EQ(pc.Time().hour, 20);
  EXPECT_EQ(pc.Date().day, 24);
  EXPECT_EQ(pc.Utc().time.hour, 1);
  pc.SetUtc(true);
  EXPECT_EQ(pc.Time().hour, 1);
  EXPECT_EQ(pc.Date().day, 25);
  EXPECT_EQ(pc.Utc().date.day, 25);
}

TEST(SystemClockTest, UtcIsTheSystemsUtc) {
  // time() reads the kernel's coarse clock, which can still be in the second before the one
  // the clock reads: compare with the same fine clock the program reads.
  const auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec;
  };
  SystemClock clock;
  const std::time_t before = now();
  const CivilTime utc = clock.Utc();
  const std::time_t after = now();
  std::tm expected[2]{};
  ::gmtime_r(&before, &expected[0]);
  ::gmtime_r(&after, &expected[1]);
  bool matched = false;
  for (const std::tm& t : expected) {
    matched = matched || (utc.time.hour == t.tm_hour && utc.time.minute == t.tm_min &&
                          utc.time.second == t.tm_sec && utc.date.day == t.tm_mday &&
                          utc.date.month == t.tm_mon + 1 && utc.date.year == t.tm_year + 1900);
  }
  EXPECT_TRUE(matched);
}

TEST(ManualClockTest, WaitJumpsToItsDeadlineAndNeverBack) {
  ManualClock clock;
  clock.WaitUntil(2500, {});
  EXPECT_EQ(clock.Monotonic(), 2500);
  clock.WaitUntil(1000, {});
  EXPECT_EQ(clock.Monotonic(), 2500);
  clock.WaitUntil(kNoDeadline, {});
  EXPECT_EQ(clock.Monotonic(), 2500);
  EXPECT_EQ(clock.Waits(), 3);
}

TEST(ManualClockTest, WaitHookRunsFirstAndInputEndsTheWait) {
  ManualClock clock;
  std::vector<Micros> deadlines;
  bool inputArrives = true;
  clock.SetWaitHook([&](Micros deadline) {
    deadlines.push_back(deadline);
    EXPECT_EQ(clock.Monotonic(), 0);  // before time moves
    return inputArrives;
  });
  clock.WaitUntil(5000, {});
  EXPECT_EQ(clock.Monotonic(), 0);
  inputArrives = false;
  deadlines.clear();
  clock.WaitUntil(5000, {});
  EXPECT_EQ(deadlines, std::vector<Micros>{5000});
  EXPECT_EQ(clock.Monotonic(), 5000);
}

TEST(SystemClockTest, ReadingsAreInRange) {
  SystemClock clock;
  const TimeOfDay t = clock.Time();
  EXPECT_LT(t.hour, 24);
  EXPECT_LT(t.minute, 60);
  EXPECT_LT(t.second, 60);
  EXPECT_LT(t.hundredths, 100);
  const DosDate d = clock.Date();
  EXPECT_GE(d.year, 2000);
  EXPECT_GE(d.month, 1);
  EXPECT_LE(d.month, 12);
  EXPECT_GE(d.day, 1);
  EXPECT_LE(d.day, 31);
  const Micros now = clock.Monotonic();
  const Micros next = clock.NextSecond();
  EXPECT_GT(next, now);
  EXPECT_LE(next, now + kMicrosPerSecond + 1000);
  EXPECT_GE(clock.Monotonic(), now);
}

TEST(SystemClockTest, WaitForAPassedDeadlineReturnsAtOnce) {
  SystemClock clock;
  const Micros before = clock.Monotonic();
  clock.WaitUntil(before - 1, {});
  // At once: not at the next second, nor after the longest rest of a minute.
  EXPECT_LT(clock.Monotonic() - before, kMicrosPerSecond / 2);
}

// A rest says whether it ended at its deadline with its descriptors quiet: the PC's devices
// need not look at them then. A passed deadline waits for nothing and looks at nothing.
TEST(SystemClockTest, AWaitSaysWhetherItsDescriptorsStayedQuiet) {
  SystemClock clock;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int other[2];
  ASSERT_EQ(pipe(other), 0);
  const std::vector<int> watched = {fds[0], other[0]};
  EXPECT_FALSE(clock.WaitUntil(clock.Monotonic() + 2000, watched)) << "quiet to the deadline";
  EXPECT_TRUE(clock.LeftQuiet(fds[0]));
  ASSERT_EQ(write(other[1], "x", 1), 1);
  const Micros before = clock.Monotonic();
  EXPECT_TRUE(clock.WaitUntil(before + 10 * kMicrosPerSecond, watched)) << "readable";
  EXPECT_LT(clock.Monotonic() - before, kMicrosPerSecond) << "and at once";
  EXPECT_TRUE(clock.LeftQuiet(fds[0])) << "the other one was";
  EXPECT_FALSE(clock.LeftQuiet(other[0]));
  EXPECT_FALSE(clock.LeftQuiet(other[1])) << "not watched";
  EXPECT_TRUE(clock.WaitUntil(clock.Monotonic() - 1, watched)) << "not looked at: may be readable";
  EXPECT_FALSE(clock.LeftQuiet(fds[0]));
  for (const int fd : {fds[0], fds[1], other[0], other[1]}) close(fd);
}

TEST(PcClockTest, DevicesLearnWhetherTheRestEndedQuietly) {
  SystemClock clock;
  Pc pc(clock, ".");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  struct PipeDevice final : Device {
    Pc* pc = nullptr;
    int fd = -1;
    Micros deadline = kNoDeadline;
    std::vector<bool> quiet;
    void CatchUp(Micros) override { quiet.push_back(pc->RestedQuietly()); }
    Micros NextDeadline() const override { return deadline; }
    int WaitFd() const override { return fd; }
  } device;
  device.pc = &pc;
  device.fd = fds[0];
  pc.AddDevice(device);
  device.deadline = clock.Monotonic() + 2000;
  pc.Delay(1);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  device.deadline = clock.Monotonic() + 10 * kMicrosPerSecond;
  pc.ReleaseTimeSlice();
  ASSERT_GE(device.quiet.size(), 2u);
  EXPECT_TRUE(device.quiet.front()) << "the first rest ended at its deadline";
  EXPECT_FALSE(device.quiet.back()) << "the last one for the readable pipe";
  EXPECT_FALSE(pc.RestedQuietly()) << "only while the devices catch up";
  pc.RemoveDevice(device);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace stentor
