// A far station that retunes in the middle of a transmission (a nudge of its dial, a split-tone
// station): the tones jump by tens of hertz between two characters, and the receiver takes them
// where they went without losing the characters after the jump.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "modem/afsk_demodulator.h"
#include "modem/afsk_modulator.h"
#include "modem/minimodem_baudot.h"
#include "modem/modem_signal.h"

namespace stentor {
namespace {

using testing::AddNoise;
using testing::DecodedInBlocks;
using testing::EditDistance;
using testing::MinimodemDecode;
using testing::MinimodemEncode;
using testing::SignalShape;

constexpr CharacterFrame kSent{
    .baud = 45.45, .dataBits = 5, .parity = FrameParity::None, .stopHalves = 3};
constexpr double kSetting = 45.0;  // the UART's rate
constexpr double kRate = 8000.0;
constexpr double kLevel = 0.3;
constexpr const char* kBefore = "CQ CQ DE QZ1ABC QZ1ABC 599 001 ";
constexpr const char* kAfter = "QTH MOSCOW 73 TU 12345 SK";

// Our modulator's characters into `out`, the tones idling on mark for `idle` seconds after.
void Send(std::vector<float>& out, const AfskTones& tones, const std::vector<std::uint8_t>& codes,
          double idle) {
  AfskModulator modulator(kRate, tones, kLevel);
  modulator.SetFrame(kSent);
  for (const std::uint8_t code : codes) modulator.Queue(code);
  std::vector<float> block(16);
  while (modulator.Backlog() > 0) {
    modulator.Generate(block, true);
    out.insert(out.end(), block.begin(), block.end());
  }
  std::vector<float> tail(static_cast<std::size_t>(idle * kRate));
  modulator.Generate(tail, true);
  out.insert(out.end(), tail.begin(), tail.end());
}

// The first part on tune behind silence and a lead of mark; the tones `jump` Hz away from the
// first character of the second part on, with no gap between; then mark and silence.
std::vector<float> Retuned(double jump, const std::vector<std::uint8_t>& before,
                           const std::vector<std::uint8_t>& after) {
  const AfskTones tuned;
  std::vector<float> samples(static_cast<std::size_t>(0.5 * kRate));
  Send(samples, tuned, {}, 0.3);
  Send(samples, tuned, before, 0.0);
  Send(samples, {tuned.mark + jump, tuned.space + jump}, after, 0.3);
  samples.resize(samples.size() + static_cast<std::size_t>(0.5 * kRate));
  return samples;
}

std::vector<std::uint8_t> Decode(std::span<const float> samples) {
  CharacterFrame frame = kSent;
  frame.baud = kSetting;
  AfskDemodulator demodulator({.sampleRate = kRate, .tones = AfskTones{}, .frame = frame});
  return DecodedInBlocks(demodulator, samples, 256);
}

std::vector<std::uint8_t> Joined(const std::vector<std::uint8_t>& a,
                                 const std::vector<std::uint8_t>& b) {
  std::vector<std::uint8_t> both = a;
  both.insert(both.end(), b.begin(), b.end());
  return both;
}

class Retune : public ::testing::TestWithParam<double> {};

TEST_P(Retune, TheCharactersAfterTheJumpComeOutAsSent) {
  // Until the tones were taken where they went, the bit filters summed a tone 40-50 Hz off
  // their own: a dozen characters lost, or read wrong, after the jump. The spectrum shows the
  // tones where they went a third of a second or so after the jump, so that the one or two
  // characters given out in that time (here the LTRS and the first letter) may be wrong; none
  // before the jump, and none after those.
  const std::vector<std::uint8_t> before = MinimodemEncode(kBefore);
  const std::vector<std::uint8_t> after = MinimodemEncode(kAfter);
  const std::vector<std::uint8_t> got = Decode(Retuned(GetParam(), before, after));
  const std::vector<std::uint8_t> sent = Joined(before, after);
  ASSERT_GE(got.size(), before.size()) << MinimodemDecode(got);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), got.begin())) << MinimodemDecode(got);
  EXPECT_LE(EditDistance(got, sent), 2U) << MinimodemDecode(got);
}

INSTANTIATE_TEST_SUITE_P(Jumps, Retune,
                         ::testing::Values(20.0, 30.0, 40.0, 45.0, 50.0, 60.0, 70.0, 80.0, -20.0,
                                           -30.0, -40.0, -45.0, -50.0, -60.0, -70.0, -80.0),
                         [](const auto& param) {
                           const int hertz = static_cast<int>(param.param);
                           return std::string(hertz < 0 ? "Down" : "Up") +
                                  std::to_string(hertz < 0 ? -hertz : hertz) + "Hz";
                         });

TEST(RetuneInNoise, AJumpOfFiftyHertzCostsAtMostACharacterOrTwo) {
  // Noise well above where errors begin: the jump is found in the short average of the
  // spectrum as soon as it holds the tones where they went, a few characters' worth of
  // samples, and what the filters ran on since is run again there.
  const std::vector<std::uint8_t> before = MinimodemEncode(kBefore);
  const std::vector<std::uint8_t> after = MinimodemEncode(kAfter);
  const std::vector<std::uint8_t> sent = Joined(before, after);
  SignalShape shape;
  shape.level = kLevel;
  for (const double jump : {50.0, -45.0}) {
    std::vector<float> samples = Retuned(jump, before, after);
    AddNoise(samples, shape, -3.0, 41);
    const std::vector<std::uint8_t> got = Decode(samples);
    EXPECT_LE(EditDistance(got, sent), 2U) << jump << " Hz: " << MinimodemDecode(got);
  }
}

}  // namespace
}  // namespace stentor
