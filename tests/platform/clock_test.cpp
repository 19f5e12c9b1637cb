#include "platform/clock.h"

#include <gtest/gtest.h>

#include <vector>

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
  clock.WaitUntil(clock.Monotonic() - 1, {});
  SUCCEED();
}

}  // namespace
}  // namespace stentor
