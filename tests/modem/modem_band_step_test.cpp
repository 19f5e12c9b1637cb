// The whole band, signal and noise together, falling by tens of decibels at once and coming
// back over a second: a receiver's gain control after a static crash. The bits stand as far
// above the noise all through; only their level and the noise's have moved. (The character at
// each fall may still go: the levels follow the floor a transform or two late.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "modem/afsk_demodulator.h"
#include "modem/modem_signal.h"

namespace stentor::testing {
namespace {

constexpr double kRate = 8000.0;
constexpr CharacterFrame kBaudot{45.0, 5, FrameParity::None, 3};
constexpr double kEverySeconds = 3.0;
constexpr double kRecoverySeconds = 0.8;  // time constant of the gain's return

struct StepCase {
  const char* name;
  double depthDb;     // of the fall
  double snrDb;       // of the signal over the noise, the same all through
  std::size_t wrong;  // of the 141 characters at most
};

class DemodulatorThroughBandSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(DemodulatorThroughBandSteps, FollowsTheBandDownAndUp) {
  const StepCase& c = GetParam();
  std::vector<std::uint8_t> sent;
  for (int i = 0; i < 3; ++i) sent.insert(sent.end(), kContactCodes.begin(), kContactCodes.end());
  const SignalShape shape{.sampleRate = kRate, .tones = {}, .frame = kBaudot};
  std::vector<float> signal = MakeSignal(shape, sent);
  AddNoise(signal, shape, c.snrDb, 11);
  const double floor = std::pow(10.0, -c.depthDb / 20.0);
  for (std::size_t n = 0; n < signal.size(); ++n) {
    const double t = static_cast<double>(n) / kRate;
    // Down at each step's time, then back up.
    const double since = std::fmod(t + kEverySeconds / 2.0, kEverySeconds);
    const double gain =
        t < kEverySeconds / 2.0 ? 1.0 : 1.0 - (1.0 - floor) * std::exp(-since / kRecoverySeconds);
    signal[n] = static_cast<float>(signal[n] * gain);
  }
  AfskDemodulator demodulator({.sampleRate = kRate, .tones = {}, .frame = kBaudot});
  const std::vector<std::uint8_t> got = DecodedInBlocks(demodulator, signal, 100);
  EXPECT_LE(EditDistance(got, sent), c.wrong);
}

INSTANTIATE_TEST_SUITE_P(Steps, DemodulatorThroughBandSteps,
                         ::testing::Values(StepCase{"TwentyDb", 20.0, -4.0, 10},
                                           StepCase{"ThirtyDb", 30.0, -4.0, 14},
                                           StepCase{"FortyDb", 40.0, -4.0, 15},
                                           StepCase{"ThirtyDbWeaker", 30.0, -6.0, 16},
                                           StepCase{"ThirtyDbStrong", 30.0, 0.0, 8}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace stentor::testing
