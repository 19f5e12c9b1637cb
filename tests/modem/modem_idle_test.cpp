// The line idling on mark between characters for longer than the stop bits: a typist's pauses
// (transmitters that idle on mark rather than sending LTRS), one transmission keyed straight
// after another, a transmitter that sends two stop bits. As a UART does, the receiver takes the
// first edge to space after the stop bit as the next start, however long the mark before it.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "modem/afsk_demodulator.h"
#include "modem/modem_signal.h"

namespace stentor::testing {
namespace {

constexpr double kRate = 8000.0;
constexpr double kFarBaud = 45.45;  // the usual rate, received at the 45 setting

// A contact's worth of Baudot: "CQ CQ DE QZ1ABC QZ1ABC UR 599 NR 014 K", from LTRS, as a
// station that unshifts on space sends it.
const std::vector<std::uint8_t> kText{
    31, 14, 23, 4, 14, 23, 4, 9,  1,  4,  23, 17, 27, 23, 31, 3,  25, 14, 4,  23, 17, 27, 23, 31,
    3,  25, 14, 4, 7,  10, 4, 27, 16, 24, 24, 4,  12, 10, 4,  27, 22, 23, 10, 4,  15, 8,  2};

struct IdleCase {
  const char* name;
  double leastIdleBits;  // mark after the 1.5 stop bits, at least
  double mostIdleBits;   // and at most (drawn evenly between)
  double snrDb;
  // Edit distance allowed: the first few characters may be lost while the hunt, which looks
  // for characters back to back, first locks on (a fortieth of them were right before).
  std::size_t wrong;
};

// Each character with its own idle after it, the phase running on (one transmitter keyed on).
std::vector<float> IdlingSignal(const IdleCase& c, std::uint64_t seed) {
  AfskModulator modulator(kRate, AfskTones{}, 0.3);
  modulator.SetFrame(CharacterFrame{kFarBaud, 5, FrameParity::None, 3});
  std::vector<float> out(static_cast<std::size_t>(kRate / 2));  // silence
  std::vector<float> mark(static_cast<std::size_t>(kRate / 2));
  modulator.Generate(mark, true);
  out.insert(out.end(), mark.begin(), mark.end());
  std::mt19937_64 draw(seed);
  std::uniform_real_distribution<double> idle(c.leastIdleBits, c.mostIdleBits);
  std::vector<float> one(1);
  for (const std::uint8_t byte : kText) {
    modulator.Queue(byte);
    while (modulator.Backlog() > 0) {
      modulator.Generate(one, true);
      out.push_back(one[0]);
    }
    std::vector<float> gap(static_cast<std::size_t>(idle(draw) * kRate / kFarBaud));
    modulator.Generate(gap, true);
    out.insert(out.end(), gap.begin(), gap.end());
  }
  modulator.Generate(mark, true);
  out.insert(out.end(), mark.begin(), mark.end());
  out.resize(out.size() + static_cast<std::size_t>(kRate / 2));
  return out;
}

class DemodulatorBetweenIdles : public ::testing::TestWithParam<IdleCase> {};

TEST_P(DemodulatorBetweenIdles, TakesEachStartAfterTheIdle) {
  const IdleCase& c = GetParam();
  for (const std::uint64_t seed : {1, 2, 3}) {
    SCOPED_TRACE(seed);
    std::vector<float> signal = IdlingSignal(c, seed);
    const SignalShape shape{.sampleRate = kRate, .tones = {}, .frame = {}};
    AddNoise(signal, shape, c.snrDb, seed);
    AfskDemodulator demodulator(
        {.sampleRate = kRate, .tones = {}, .frame = CharacterFrame{45.0, 5, FrameParity::None, 3}});
    std::vector<std::uint8_t> got;
    for (std::size_t i = 0; i < signal.size(); i += 100) {
      demodulator.Feed(std::span(signal).subspan(i, std::min<std::size_t>(100, signal.size() - i)));
      const std::vector<std::uint8_t> some = demodulator.TakeBytes();
      got.insert(got.end(), some.begin(), some.end());
    }
    EXPECT_LE(EditDistance(got, kText), c.wrong) << got.size() << " characters";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Idles, DemodulatorBetweenIdles,
    ::testing::Values(
        // A typist's pauses: a bit or more of mark after each character, up to a character.
        IdleCase{"PausesOfOneToEightBits", 1.0, 8.0, 10.0, 4},
        IdleCase{"PausesOfOneToEightBitsInNoise", 1.0, 8.0, 3.0, 6},
        IdleCase{"PausesOfUpToSixBits", 0.0, 6.0, 10.0, 4}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace stentor::testing
