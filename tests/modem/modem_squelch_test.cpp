// What is no RTTY signal, at each of the UART's Baudot rates: noise through a receiver's narrow
// filter, music, a voice, a carrier keyed on and off, two steady carriers on the tones. None
// of it may fill the receive window, and a station through the same narrow filter still
// decodes whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "modem/afsk_demodulator.h"
#include "modem/modem_signal.h"

namespace stentor {
namespace {

using testing::AddNoise;
using testing::BandPassed;
using testing::EditDistance;
using testing::MakeSignal;
using testing::SignalShape;

constexpr double kRate = 8000.0;
constexpr double kSeconds = 30.0;
constexpr double kMark = 2125.0;
constexpr double kSpace = 2295.0;
constexpr double kCentre = (kMark + kSpace) / 2.0;

CharacterFrame BaudotAt(double baud) {
  return {.baud = baud, .dataBits = 5, .parity = FrameParity::None, .stopHalves = 3};
}

std::vector<std::uint8_t> Decode(double baud, const std::vector<float>& samples) {
  AfskDemodulator demodulator({.sampleRate = kRate, .tones = {}, .frame = BaudotAt(baud)});
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < samples.size(); i += 100) {
    demodulator.Feed(
        std::span<const float>(samples).subspan(i, std::min<std::size_t>(100, samples.size() - i)));
    const std::vector<std::uint8_t> some = demodulator.TakeBytes();
    bytes.insert(bytes.end(), some.begin(), some.end());
  }
  return bytes;
}

std::vector<float> WhiteNoise(double deviation, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  std::normal_distribution<double> noise(0.0, deviation);
  std::vector<float> samples(static_cast<std::size_t>(kSeconds * kRate));
  for (float& s : samples) s = static_cast<float>(noise(generator));
  return samples;
}

double Time(std::size_t n) {
  return static_cast<double>(n) / kRate;
}

// Notes of three voices, each with its overtones, from a pentatonic scale, struck and dying away.
std::vector<float> Music(std::uint64_t seed) {
  std::vector<float> samples = WhiteNoise(0.005, seed);
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  constexpr std::array<int, 11> kSteps{0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 24};
  for (int voice = 0; voice < 3; ++voice) {
    std::size_t n = 0;
    while (n < samples.size()) {
      const auto length = static_cast<std::size_t>((0.12 + 0.33 * unit(generator)) * kRate);
      const auto step = kSteps[static_cast<std::size_t>(unit(generator) * kSteps.size())];
      const double pitch = 220.0 * std::exp2(step / 12.0);
      const double loudness = 0.02 + 0.08 * unit(generator);
      for (std::size_t k = 0; k < length && n + k < samples.size(); ++k) {
        const double envelope =
            std::min(1.0, static_cast<double>(k) / 80.0) *
            std::exp(-3.0 * static_cast<double>(k) / static_cast<double>(length));
        double tone = 0.0;
        for (int overtone = 1; overtone <= 11; ++overtone) {
          tone += std::sin(2.0 * std::numbers::pi * pitch * overtone * Time(n + k)) / overtone;
        }
        samples[n + k] += static_cast<float>(loudness * envelope * tone);
      }
      n += length;
    }
  }
  return samples;
}

// Syllables of a voice pitched up high: a gliding pitch and its overtones up to 3500 Hz, shaped
// by two resonances that move from one syllable to the next.
std::vector<float> Voice(std::uint64_t seed) {
  std::vector<float> samples = WhiteNoise(0.005, seed);
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::size_t n = 0;
  double phase = 0.0;
  while (n < samples.size()) {
    const auto length = static_cast<std::size_t>((0.15 + 0.25 * unit(generator)) * kRate);
    const double from = 250.0 + 150.0 * unit(generator);
    const double to = 250.0 + 150.0 * unit(generator);
    const std::array<double, 2> resonances{600.0 + 900.0 * unit(generator),
                                           1500.0 + 1500.0 * unit(generator)};
    for (std::size_t k = 0; k < length && n + k < samples.size(); ++k) {
      const double along = static_cast<double>(k) / static_cast<double>(length);
      const double pitch = from + (to - from) * along;
      phase += 2.0 * std::numbers::pi * pitch / kRate;
      double sound = 0.0;
      for (int overtone = 1; overtone * pitch < 3500.0; ++overtone) {
        double weight = 0.0;
        for (const double resonance : resonances) {
          const double off = (overtone * pitch - resonance) / 250.0;
          weight += std::exp(-off * off);
        }
        sound += weight * std::sin(overtone * phase);
      }
      samples[n + k] += static_cast<float>(0.05 * std::sin(std::numbers::pi * along) * sound);
    }
    n += length + static_cast<std::size_t>((0.05 + 0.15 * unit(generator)) * kRate);
  }
  return samples;
}

// A carrier on the space tone keyed on and off in dots and dashes of 30 ms, as a station
// sending Morse there would.
std::vector<float> KeyedCarrier(std::uint64_t seed) {
  std::vector<float> samples = WhiteNoise(0.02, seed);
  std::mt19937_64 generator(seed);
  std::uniform_int_distribution<int> pick(0, 5);
  constexpr std::array<int, 6> kElements{1, 1, 3, 1, 3, 1};
  constexpr std::array<int, 6> kGaps{1, 1, 1, 3, 1, 7};
  const auto unit = static_cast<std::size_t>(0.03 * kRate);
  std::size_t n = 0;
  while (n < samples.size()) {
    const std::size_t on = unit * static_cast<std::size_t>(kElements[pick(generator)]);
    for (std::size_t k = 0; k < on && n + k < samples.size(); ++k) {
      samples[n + k] +=
          static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * kSpace * Time(n + k)));
    }
    n += on + unit * static_cast<std::size_t>(kGaps[pick(generator)]);
  }
  return samples;
}

// Both tones at once, steady, through a receiver's narrow filter: two carriers on them.
std::vector<float> TwoSteadyTones(std::uint64_t seed) {
  std::vector<float> samples = WhiteNoise(0.02, seed);
  for (std::size_t n = 0; n < samples.size(); ++n) {
    samples[n] += static_cast<float>(0.2 * std::sin(2.0 * std::numbers::pi * kMark * Time(n)) +
                                     0.2 * std::sin(2.0 * std::numbers::pi * kSpace * Time(n)));
  }
  return BandPassed(samples, kRate, kCentre, 470.0);
}

struct NoSignal {
  const char* name;
  std::vector<float> (*make)(std::uint64_t seed);
};

constexpr std::array<NoSignal, 8> kNoSignals{{
    {"NoiseThroughA250HzFilter",
     [](std::uint64_t seed) { return BandPassed(WhiteNoise(0.3, seed), kRate, kCentre, 250.0); }},
    {"NoiseThroughA470HzFilter",
     [](std::uint64_t seed) { return BandPassed(WhiteNoise(0.3, seed), kRate, kCentre, 470.0); }},
    {"Music", Music},
    {"Voice", Voice},
    {"KeyedCarrier", KeyedCarrier},
    {"KeyedCarrierThroughA470HzFilter",
     [](std::uint64_t seed) { return BandPassed(KeyedCarrier(seed), kRate, kCentre, 470.0); }},
    // Notes whose tones took turns for a moment, clearly enough to open, and then one note on
    // a tone alone where the other had faded (it gave four characters at 50 baud).
    {"MusicThroughA470HzFilter",
     [](std::uint64_t seed) { return BandPassed(Music(seed + 283), kRate, kCentre, 470.0); }},
    {"TwoSteadyTones", TwoSteadyTones},
}};

constexpr std::array<double, 4> kBauds{45.0, 50.0, 75.0, 100.0};

class NothingDecodedFrom : public ::testing::TestWithParam<std::tuple<std::size_t, double>> {};

TEST_P(NothingDecodedFrom, WhatIsNoRttySignal) {
  // Half a minute of it gives no more than a character or two (minimodem prints 20 to 60 a
  // minute from most of these).
  const auto [source, baud] = GetParam();
  const std::vector<float> samples = kNoSignals[source].make(17 + source);
  EXPECT_LE(Decode(baud, samples).size(), 2U);
}

INSTANTIATE_TEST_SUITE_P(Sources, NothingDecodedFrom,
                         ::testing::Combine(::testing::Range<std::size_t>(0, kNoSignals.size()),
                                            ::testing::ValuesIn(kBauds)),
                         [](const auto& param) {
                           return std::string(kNoSignals[std::get<0>(param.param)].name) + "At" +
                                  std::to_string(static_cast<int>(std::get<1>(param.param)));
                         });

class StationThroughANarrowFilter : public ::testing::TestWithParam<double> {};

TEST_P(StationThroughANarrowFilter, DecodesWhole) {
  // A station through the receiver's filter that lets the noise above decode nothing, about
  // 10 dB over the noise in a bit's bandwidth, with seconds of that noise before and after.
  const double baud = GetParam();
  // "CQ CQ DE QZ7XT QZ7XT K" in 5-bit codes, shifts included, three times.
  constexpr std::array<std::uint8_t, 28> kText{14, 23, 4, 14, 23, 4,  9, 1,  4,  23, 17, 27, 7, 31,
                                               29, 16, 4, 23, 17, 27, 7, 31, 29, 16, 4,  15, 8, 2};
  std::vector<std::uint8_t> sent;
  for (int i = 0; i < 3; ++i) sent.insert(sent.end(), kText.begin(), kText.end());
  SignalShape shape{.sampleRate = kRate, .tones = {}, .frame = BaudotAt(baud), .silence = 3.0};
  std::vector<float> signal = MakeSignal(shape, sent);
  AddNoise(signal, shape, 10.0 - 10.0 * std::log10(3000.0 / baud), 5);
  // Nothing of the noise before it, where the squelch looks back from.
  EXPECT_EQ(Decode(baud, BandPassed(signal, kRate, kCentre, 470.0)), sent);
}

TEST_P(StationThroughANarrowFilter, DecodesWeakAsWithoutIt) {
  // Weaker, 7 dB over the noise in a bit's bandwidth, where about one character in twenty
  // comes out wrong: the filter must not keep the squelch shut for it. The lobes there stand far
  // above the band beyond the filter, as a strong signal's would, while the tones take turns
  // only as clearly as a weak signal's do.
  const double baud = GetParam();
  std::vector<std::uint8_t> sent;
  for (int i = 0; i < 4; ++i) {
    for (std::uint8_t code = 1; code < 32; ++code) {
      if (code != 27 && code != 31) sent.push_back(code);
    }
  }
  SignalShape shape{.sampleRate = kRate, .tones = {}, .frame = BaudotAt(baud), .silence = 3.0};
  std::vector<float> signal = MakeSignal(shape, sent);
  AddNoise(signal, shape, 7.0 - 10.0 * std::log10(3000.0 / baud), 9);
  const std::size_t filtered =
      EditDistance(Decode(baud, BandPassed(signal, kRate, kCentre, 470.0)), sent);
  const std::size_t open = EditDistance(Decode(baud, signal), sent);
  EXPECT_LE(filtered, open + sent.size() / 20) << open;
}

INSTANTIATE_TEST_SUITE_P(Rates, StationThroughANarrowFilter, ::testing::ValuesIn(kBauds),
                         [](const auto& param) {
                           return "At" + std::to_string(static_cast<int>(param.param));
                         });

struct AfterASignal {
  const char* name;
  double baud;     // the far station's
  double setting;  // the UART's
  double ebN0;     // dB over the noise in a bit's bandwidth
  std::uint64_t seed;
};

class NothingDecodedAfter : public ::testing::TestWithParam<AfterASignal> {};

TEST_P(NothingDecodedAfter, AStrongStationThroughANarrowFilter) {
  // Seconds of the receiver's filtered noise after a strong station: the short average still
  // holds the station's tones standing clear for a second or more, and its tones' turns lie in
  // the longer spans of bits, while the noise through the filter fills the tones' lobes. The
  // squelch must not open on that again.
  const AfterASignal& c = GetParam();
  // "CQ CQ DE QZ7XT QZ7XT K" in 5-bit codes, shifts included.
  const std::vector<std::uint8_t> sent{14, 23, 4, 14, 23, 4,  9, 1,  4,  23, 17, 27, 7, 31,
                                       29, 16, 4, 23, 17, 27, 7, 31, 29, 16, 4,  15, 8, 2};
  SignalShape shape{.sampleRate = kRate, .tones = {}, .frame = BaudotAt(c.baud), .silence = 8.0};
  std::vector<float> signal = MakeSignal(shape, sent);
  AddNoise(signal, shape, c.ebN0 - 10.0 * std::log10(3000.0 / c.baud), c.seed);
  EXPECT_EQ(Decode(c.setting, BandPassed(signal, kRate, kCentre, 470.0)), sent);
}

// At 50 baud with these seeds the squelch opened again on the noise after the station and gave
// junk characters: its last mark still in the transform, the tones' turns only in the older
// bits, their fall in the newest.
INSTANTIATE_TEST_SUITE_P(Stations, NothingDecodedAfter,
                         ::testing::Values(AfterASignal{"At44_5", 44.5, 45.0, 20.0, 3},
                                           AfterASignal{"At50", 50.0, 50.0, 20.0, 3},
                                           AfterASignal{"At50Stronger", 50.0, 50.0, 30.0, 4},
                                           AfterASignal{"At50Seed5", 50.0, 50.0, 30.0, 5},
                                           AfterASignal{"At50Seed7", 50.0, 50.0, 30.0, 7},
                                           AfterASignal{"At75", 75.0, 75.0, 20.0, 6},
                                           AfterASignal{"At100", 100.0, 100.0, 20.0, 7}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace stentor
