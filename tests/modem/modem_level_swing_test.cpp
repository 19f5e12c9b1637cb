// A signal whose level swings fast, the whole of it at once: a receiver's AGC pumping after
// static crashes, a fast flat fade. Each character falls well below the last, yet its bits
// stand far above the noise: it is the signal's, not what follows its end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "modem/afsk_demodulator.h"
#include "modem/modem_signal.h"

namespace stentor::testing {
namespace {

constexpr double kRate = 8000.0;
constexpr CharacterFrame kBaudot{45.0, 5, FrameParity::None, 3};

struct SwingCase {
  const char* name;
  double hertz;       // swings a second
  double depth;       // of the amplitude: 0.75 is 12 dB from top to bottom
  double snrDb;       // at the top
  std::size_t wrong;  // of the 141 characters (the first LTRS may go, taken for the lead)
};

class DemodulatorThroughLevelSwings : public ::testing::TestWithParam<SwingCase> {};

TEST_P(DemodulatorThroughLevelSwings, DecodesEveryCharacter) {
  const SwingCase& c = GetParam();
  std::vector<std::uint8_t> sent;
  for (int i = 0; i < 3; ++i) sent.insert(sent.end(), kContactCodes.begin(), kContactCodes.end());
  const SignalShape shape{.sampleRate = kRate, .tones = {}, .frame = kBaudot};
  std::vector<float> signal = MakeSignal(shape, sent);
  for (std::size_t n = 0; n < signal.size(); ++n) {
    const double t = static_cast<double>(n) / kRate;
    const double gain =
        1.0 - c.depth * (1.0 - std::cos(2.0 * std::numbers::pi * c.hertz * t)) / 2.0;
    signal[n] = static_cast<float>(signal[n] * gain);
  }
  AddNoise(signal, shape, c.snrDb, 7);
  AfskDemodulator demodulator({.sampleRate = kRate, .tones = {}, .frame = kBaudot});
  const std::vector<std::uint8_t> got = DecodedInBlocks(demodulator, signal, 100);
  EXPECT_LE(EditDistance(got, sent), c.wrong);
}

INSTANTIATE_TEST_SUITE_P(
    Swings, DemodulatorThroughLevelSwings,
    ::testing::Values(SwingCase{"TwelveDbTwiceASecond", 2.0, 0.75, 25.0, 2},
                      SwingCase{"TwentyDbOnceASecond", 1.0, 0.9, 30.0, 2},
                      // Faster than a character lasts: the level moves
                      // from one bit to the next.
                      SwingCase{"TwelveDbFourTimesASecond", 4.0, 0.75, 25.0, 2},
                      SwingCase{"TwelveDbFiveTimesASecond", 5.0, 0.75, 25.0, 2},
                      SwingCase{"TwelveDbSevenTimesInTwoSeconds", 3.5, 0.75, 25.0, 2},
                      SwingCase{"TwelveDbFourTimesASecondNoNoise", 4.0, 0.75, 60.0, 2}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace stentor::testing
