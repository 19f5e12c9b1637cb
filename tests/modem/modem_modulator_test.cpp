#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "modem/afsk_modulator.h"
#include "modem/character_frame.h"
#include "modem/modem_signal.h"

namespace stentor {
namespace {

using testing::ToneEnergy;

class ModulatorTest : public ::testing::Test {
 protected:
  static constexpr double kRate = 8000.0;
  static constexpr AfskTones kTones{2125.0, 2295.0};

  // The level of each bit of the samples, from the energy at the two tones.
  static std::vector<bool> Levels(std::span<const float> samples, double baud, int bits) {
    std::vector<bool> marks;
    const double perBit = kRate / baud;
    for (int bit = 0; bit < bits; ++bit) {
      // The middle half of the bit, clear of its edges.
      const auto from = static_cast<std::size_t>((bit + 0.25) * perBit);
      const auto count = static_cast<std::size_t>(0.5 * perBit);
      marks.push_back(ToneEnergy(samples, from, count, kTones.mark, kRate) >
                      ToneEnergy(samples, from, count, kTones.space, kRate));
    }
    return marks;
  }
};

TEST_F(ModulatorTest, SendsEachFrameBitAtItsTone) {
  AfskModulator modulator(kRate, kTones, 0.5);
  const CharacterFrame frame{
      .baud = 45.45, .dataBits = 5, .parity = FrameParity::None, .stopHalves = 3};
  modulator.SetFrame(frame);
  modulator.Queue(0x15);  // 10101: bits 1, 3, 5 mark
  modulator.Queue(0x0A);  // 01010
  std::vector<float> out(static_cast<std::size_t>(2 * 7.5 * kRate / 45.45) + 400);
  modulator.Generate(out, true);
  // Bits of the second character start 7.5 bits in; compare on whole-bit windows of each.
  const std::vector<bool> first = Levels(out, 45.45, 7);
  EXPECT_EQ(first, (std::vector<bool>{false, true, false, true, false, true, true}));
  const auto secondStart = static_cast<std::size_t>(7.5 * kRate / 45.45);
  const std::vector<bool> second = Levels(std::span(out).subspan(secondStart), 45.45, 7);
  EXPECT_EQ(second, (std::vector<bool>{false, false, true, false, true, false, true}));
  EXPECT_EQ(modulator.Backlog(), 0u);
}

TEST_F(ModulatorTest, PhaseRunsOnAcrossBitEdges) {
  AfskModulator modulator(kRate, kTones, 1.0);
  modulator.SetFrame({.baud = 45.45, .dataBits = 5, .parity = FrameParity::None, .stopHalves = 3});
  for (std::uint8_t byte = 0; byte < 32; ++byte) modulator.Queue(byte);
  std::vector<float> out(60'000);
  modulator.Generate(out, true);
  // A continuous sine at these tones moves at most 2 pi f / rate per sample.
  const double step = 2.0 * std::numbers::pi * kTones.space / kRate;
  for (std::size_t i = 1; i < out.size(); ++i) {
    ASSERT_LE(std::abs(out[i] - out[i - 1]), step * 1.001) << "at sample " << i;
  }
}

TEST_F(ModulatorTest, CharactersFollowWithoutDrift) {
  // 8N1 at 300 baud: 1000 characters take exactly 10000 bit times, to the sample.
  AfskModulator modulator(kRate, kTones, 0.5);
  modulator.SetFrame({.baud = 300.0, .dataBits = 8, .parity = FrameParity::None, .stopHalves = 2});
  for (int i = 0; i < 1000; ++i) modulator.Queue(0x55);
  std::size_t samples = 0;
  std::vector<float> block(1);
  while (modulator.Backlog() > 0) {
    modulator.Generate(block, true);
    ++samples;
  }
  EXPECT_NEAR(static_cast<double>(samples), 10000.0 * kRate / 300.0, 1.0);
}

TEST_F(ModulatorTest, MarkWhileKeyedSilenceAfterTheLastCharacterWhenNot) {
  AfskModulator modulator(kRate, kTones, 0.5);
  modulator.SetFrame({.baud = 45.45, .dataBits = 5, .parity = FrameParity::None, .stopHalves = 3});
  std::vector<float> idle(800);
  modulator.Generate(idle, true);
  EXPECT_GT(ToneEnergy(idle, 0, 800, kTones.mark, kRate),
            100.0 * ToneEnergy(idle, 0, 800, kTones.space, kRate));

  // Unkeyed with a character still queued: the character goes out whole, then silence.
  modulator.Queue(0x1F);
  const auto character = static_cast<std::size_t>(7.5 * kRate / 45.45);
  std::vector<float> tail(character + 400);
  modulator.Generate(tail, false);
  EXPECT_GT(ToneEnergy(tail, 0, 160, kTones.space, kRate), 10.0) << "the start bit is sent";
  for (std::size_t i = character + 2; i < tail.size(); ++i) ASSERT_EQ(tail[i], 0.0F);
  EXPECT_EQ(modulator.Backlog(), 0u);
}

}  // namespace
}  // namespace stentor
