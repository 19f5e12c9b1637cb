#include <gtest/gtest.h>

#include <cerrno>

#include "platform/lines/device_problems.h"

namespace stentor {
namespace {

constexpr const char* kPath = "/dev/ttyUSB0";

TEST(DeviceProblems, OpenErrorsNameTheDeviceAndTheReason) {
  struct Case {
    int error;
    const char* note;
    const char* text;
  };
  constexpr Case kCases[] = {
      {ENOENT, "absent", "/dev/ttyUSB0: no such device"},
      {EACCES, "denied", "/dev/ttyUSB0: permission denied (is the user in the dialout group?)"},
      {EPERM, "denied", "/dev/ttyUSB0: permission denied (is the user in the dialout group?)"},
      {EBUSY, "busy", "/dev/ttyUSB0: busy (in use by another program)"},
      {EIO, "absent", "/dev/ttyUSB0: input/output error (no serial port there?)"},
      {ENOTTY, "absent", "/dev/ttyUSB0: not a serial device"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(OpenProblem(kPath, c.error), (LineProblem{c.note, c.text})) << c.error;
  }
  const LineProblem other = OpenProblem(kPath, EMFILE);
  EXPECT_EQ(other.note, "error");
  EXPECT_EQ(other.text.rfind("/dev/ttyUSB0: ", 0), 0u);
  EXPECT_GT(other.text.size(), 14u);
}

TEST(DeviceProblems, RefusedSettings) {
  EXPECT_EQ(SetupProblem(kPath, {2560, 5, LineParity::None, true}, EINVAL),
            (LineProblem{"refused", "/dev/ttyUSB0: refuses 5N1.5 at 45 baud (Invalid argument)"}));
}

TEST(DeviceProblems, Lost) {
  EXPECT_EQ(LostProblem(kPath), (LineProblem{"lost", "/dev/ttyUSB0: device lost (unplugged?)"}));
}

TEST(DeviceProblems, HeldFramingOrRateIsNamed) {
  const LineSettings baudot{2560, 5, LineParity::None, true};
  struct Case {
    TtyHeld held;
    const char* note;
    const char* text;
  };
  const Case kCases[] = {
      {{5, LineParity::None, true, 45}, "", ""},
      // A pseudo-terminal: 8 data bits, the stop setting and the rate kept.
      {{8, LineParity::None, true, 45},
       "8N2!",
       "/dev/ttyUSB0: holds 8N2 at 45 baud, not 5N1.5 at 45 baud"},
      {{5, LineParity::None, false, 45},
       "5N1!",
       "/dev/ttyUSB0: holds 5N1 at 45 baud, not 5N1.5 at 45 baud"},
      {{5, LineParity::None, true, 300},
       "300bd!",
       "/dev/ttyUSB0: holds 5N1.5 at 300 baud, not 5N1.5 at 45 baud"},
      {{8, LineParity::None, false, 300},
       "8N1 300bd!",
       "/dev/ttyUSB0: holds 8N1 at 300 baud, not 5N1.5 at 45 baud"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(HeldProblem(kPath, baudot, c.held), (LineProblem{c.note, c.text}));
  }
}

TEST(DeviceProblems, RateWithinOnePercentCountsAsKept) {
  const LineSettings at9600{12, 8, LineParity::None, false};
  EXPECT_EQ(HeldProblem(kPath, at9600, {8, LineParity::None, false, 9696}), LineProblem{});
  EXPECT_EQ(HeldProblem(kPath, at9600, {8, LineParity::None, false, 9697}).note, "9697bd!");
  EXPECT_EQ(HeldProblem(kPath, at9600, {8, LineParity::None, false, 9504}), LineProblem{});
  EXPECT_EQ(HeldProblem(kPath, at9600, {8, LineParity::None, false, 9503}).note, "9503bd!");
}

}  // namespace
}  // namespace stentor
