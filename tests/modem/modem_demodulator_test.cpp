#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>

#include "modem/afsk_demodulator.h"
#include "modem/modem_signal.h"

namespace stentor {
namespace {

using testing::AddNoise;
using testing::BandPassed;
using testing::EditDistance;
using testing::FadeUpperTone;
using testing::MakeSignal;
using testing::SignalShape;

constexpr CharacterFrame kBaudot{
    .baud = 45.45, .dataBits = 5, .parity = FrameParity::None, .stopHalves = 3};
constexpr CharacterFrame kAscii{
    .baud = 100.0, .dataBits = 8, .parity = FrameParity::None, .stopHalves = 2};

// "CQ CQ DE QZ7XT 599 73" in 5-bit codes, shifts included.
const std::vector<std::uint8_t> kBaudotText{31, 14, 23, 4, 14, 23, 4,  9,  1, 4, 23, 17, 27, 7,
                                            31, 29, 16, 4, 27, 16, 24, 24, 4, 7, 1,  31, 8,  2};

std::vector<std::uint8_t> AsciiText() {
  const std::string text = "CQ CQ de QZ7XT, 599 73 {}~\r\n";
  return {text.begin(), text.end()};
}

std::vector<std::uint8_t> Decode(AfskDemodulator& demodulator, std::span<const float> samples) {
  // In pieces of a few milliseconds, as the audio line feeds it.
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < samples.size(); i += 100) {
    demodulator.Feed(samples.subspan(i, std::min<std::size_t>(100, samples.size() - i)));
    const std::vector<std::uint8_t> some = demodulator.TakeBytes();
    bytes.insert(bytes.end(), some.begin(), some.end());
  }
  return bytes;
}

struct DecodeCase {
  const char* name;
  double sampleRate;
  CharacterFrame frame;
  double offset;  // Hz the signal is off tune
  double snrDb;   // in 3000 Hz
  bool fading;    // the upper tone fades to nothing and back every 4 s
  bool reverse;
};

class DemodulatorDecodes : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DemodulatorDecodes, EveryCharacter) {
  const DecodeCase& c = GetParam();
  const bool ascii = c.frame.dataBits == 8;
  const std::vector<std::uint8_t> sent = ascii ? AsciiText() : kBaudotText;
  const AfskTones tuned = TonesFor(2125.0, 170.0, c.reverse);
  SignalShape shape{.sampleRate = c.sampleRate,
                    .tones = {tuned.mark + c.offset, tuned.space + c.offset},
                    .frame = c.frame};
  std::vector<float> signal = MakeSignal(shape, sent);
  if (c.fading) {
    FadeUpperTone(signal, c.sampleRate, (tuned.mark + tuned.space) / 2.0 + c.offset, [](double t) {
      return 0.5 + 0.5 * std::cos(2.0 * std::numbers::pi * (t - 0.5) / 4.0);
    });
  }
  AddNoise(signal, shape, c.snrDb, 1234);
  AfskDemodulator demodulator({.sampleRate = c.sampleRate, .tones = tuned, .frame = c.frame});
  EXPECT_EQ(Decode(demodulator, signal), sent);
  EXPECT_NEAR(demodulator.FrequencyOffset(), c.offset, 3.0);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, DemodulatorDecodes,
    ::testing::Values(
        DecodeCase{"Clean8000", 8000.0, kBaudot, 0.0, 30.0, false, false},
        DecodeCase{"Clean48000", 48000.0, kBaudot, 0.0, 30.0, false, false},
        DecodeCase{"Clean11025", 11025.0, kBaudot, 0.0, 30.0, false, false},
        DecodeCase{"Noisy", 8000.0, kBaudot, 0.0, -5.0, false, false},
        DecodeCase{"FiftyHzHigh", 8000.0, kBaudot, 50.0, 0.0, false, false},
        DecodeCase{"HundredHzLow", 8000.0, kBaudot, -100.0, 0.0, false, false},
        DecodeCase{"UpperToneFading", 8000.0, kBaudot, 0.0, 0.0, true, false},
        DecodeCase{"Reversed", 8000.0, kBaudot, 0.0, 0.0, false, true},
        DecodeCase{"Baud50", 8000.0, {50.0, 5, FrameParity::None, 3}, 0.0, 0.0, false, false},
        DecodeCase{"Baud75", 16000.0, {75.0, 5, FrameParity::None, 3}, 0.0, 3.0, false, false},
        DecodeCase{"Ascii100", 8000.0, kAscii, 0.0, 5.0, false, false}),
    [](const auto& param) { return std::string(param.param.name); });

struct RateCase {
  double sent;      // the far transmitter's rate
  double received;  // the rate the UART is programmed to
};

class DemodulatorAtTheUartsRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(DemodulatorAtTheUartsRate, DecodesAFarRateAFewPercentOff) {
  // A long run of characters back to back, so that a fixed clock would drift out of them.
  const RateCase& c = GetParam();
  std::vector<std::uint8_t> sent;
  for (int i = 0; i < 4; ++i) sent.insert(sent.end(), kBaudotText.begin(), kBaudotText.end());
  const double sampleRate = c.received > 60.0 ? 16000.0 : 8000.0;
  SignalShape shape{.sampleRate = sampleRate, .tones = {}, .frame = kBaudot};
  shape.frame.baud = c.sent;
  std::vector<float> signal = MakeSignal(shape, sent);
  AddNoise(signal, shape, 3.0, 4321);
  CharacterFrame frame = kBaudot;
  frame.baud = c.received;
  AfskDemodulator demodulator({.sampleRate = sampleRate, .tones = {}, .frame = frame});
  EXPECT_EQ(Decode(demodulator, signal), sent);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, DemodulatorAtTheUartsRate,
    ::testing::Values(RateCase{45.45, 45.0}, RateCase{45.0, 45.0}, RateCase{44.0, 45.0},
                      RateCase{46.3, 45.0}, RateCase{46.5, 45.0}, RateCase{48.5, 50.0},
                      RateCase{51.5, 50.0}, RateCase{77.0, 75.0}, RateCase{97.0, 100.0}),
    [](const auto& param) {
      const auto tenths = [](double baud) {
        return std::to_string(static_cast<int>(std::lround(baud * 10.0)));
      };
      return "Sent" + tenths(param.param.sent) + "At" + tenths(param.param.received);
    });

TEST(Demodulator, AShortTransmissionFromARecordingsFirstSampleDecodesWhole) {
  // Under a second of clean signal from the first sample on, a few percent off the rate: the
  // tone left out of most bits (mark in "TEST") holds its own leakage bit after bit, which is
  // no steady line; taken for one, the squelch opened only after the signal had gone.
  const std::vector<std::uint8_t> sent = {31, 16, 1, 5, 16, 4, 16, 1, 5, 16};
  for (const double baud : {99.0, 100.0, 102.0, 103.0}) {
    SignalShape shape{
        .sampleRate = 8000.0, .tones = {}, .frame = kBaudot, .silence = 0.0, .lead = 0.05};
    shape.frame.baud = baud;
    std::vector<float> signal = MakeSignal(shape, sent);
    signal.resize(signal.size() + 4000);  // the silence a recording's end is followed by
    CharacterFrame frame = kBaudot;
    frame.baud = 100.0;
    AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = frame});
    EXPECT_EQ(Decode(demodulator, signal), sent) << "sent at " << baud << " baud";
  }
}

struct FadeCase {
  const char* name;
  double markGain;  // how far each tone goes down in the fade (amplitude)
  double spaceGain;
  // 0: down within half a second, held for two, back as fast. Otherwise a Rayleigh fade's null:
  // the amplitude goes through (almost) nothing in a straight line at `at` seconds, from full
  // and back to full this many seconds either side, as the sum of the paths turns through 0.
  double nullSeconds = 0.0;
  double at = 0.0;
  std::size_t lost = 0;  // characters that may be lost or wrong: those under the noise
};

class DemodulatorThroughAFade : public ::testing::TestWithParam<FadeCase> {};

TEST_P(DemodulatorThroughAFade, DecodesEveryCharacterInItAndAfter) {
  // Characters back to back; two seconds in, a fade takes one tone or both down within half a
  // second, holds them there for two seconds and brings them back as fast. The
  // tone left carries the characters (as a terminal unit's threshold correction does), and a
  // signal faded as a whole is still the signal. Through a null, only the characters under the
  // noise may go: the lock lost in it is found again in the right place as the signal comes
  // back, and the characters after it are whole.
  const FadeCase& c = GetParam();
  std::vector<std::uint8_t> sent;
  for (int i = 0; i < 3; ++i) sent.insert(sent.end(), kBaudotText.begin(), kBaudotText.end());
  SignalShape shape{.sampleRate = 8000.0, .tones = {}, .frame = kBaudot, .silence = 0.5};
  std::vector<float> signal = MakeSignal(shape, sent);
  const auto fade = [&c](double low) {
    return [low, &c](double t) {
      if (c.nullSeconds > 0.0) {
        return 1.0 + (low - 1.0) * (1.0 - std::min(std::abs(t - c.at) / c.nullSeconds, 1.0));
      }
      const double in = std::clamp((t - 2.5) / 0.5, 0.0, 1.0);
      const double out = std::clamp((t - 5.0) / 0.5, 0.0, 1.0);
      const double depth = 0.5 - 0.5 * std::cos(std::numbers::pi * (in - out));
      return 1.0 + (low - 1.0) * depth;
    };
  };
  const double split = (shape.tones.mark + shape.tones.space) / 2.0;
  const auto mark = fade(c.markGain);
  const auto space = fade(c.spaceGain);
  FadeUpperTone(signal, shape.sampleRate, split, [&](double t) { return space(t) / mark(t); });
  for (std::size_t n = 0; n < signal.size(); ++n) {
    signal[n] = static_cast<float>(signal[n] * mark(static_cast<double>(n) / 8000.0));
  }
  AddNoise(signal, shape, 10.0, 4242);
  AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
  const std::vector<std::uint8_t> got = Decode(demodulator, signal);
  EXPECT_LE(EditDistance(got, sent), c.lost);
  // The characters after the fade.
  ASSERT_GE(got.size(), 30U);
  EXPECT_TRUE(std::equal(sent.end() - 30, sent.end(), got.end() - 30));
}

INSTANTIATE_TEST_SUITE_P(
    Fades, DemodulatorThroughAFade,
    ::testing::Values(FadeCase{"SpaceToneGone", 1.0, 0.03},
                      FadeCase{"SpaceToneTwentyDbDown", 1.0, 0.1},
                      FadeCase{"BothTonesTwelveDbDown", 0.25, 0.25},
                      FadeCase{"BothTonesThroughANull", 0.01, 0.01, 0.3, 3.124, 1},
                      FadeCase{"BothTonesThroughASlowNull", 0.01, 0.01, 1.2, 3.537, 1},
                      FadeCase{"MarkToneThroughASlowNull", 0.01, 1.0, 1.2, 3.248, 1},
                      FadeCase{"MarkToneGone", 0.03, 1.0},
                      FadeCase{"MarkToneTwentyDbDown", 0.1, 1.0}),
    [](const auto& param) { return std::string(param.param.name); });

struct BurstCase {
  const char* name;
  float value;  // every sample of the burst; 0 for noise 30 dB above the signal
  std::size_t length;
  double sampleRate = 8000.0;  // a sound card's 48 kHz goes through the first filter stage too
};

class DemodulatorAfterABurst : public ::testing::TestWithParam<BurstCase> {};

TEST_P(DemodulatorAfterABurst, RecoversWithinACharacterOrTwo) {
  const BurstCase& c = GetParam();
  std::vector<std::uint8_t> sent = kBaudotText;
  sent.insert(sent.end(), kBaudotText.begin(), kBaudotText.end());
  SignalShape shape;
  shape.sampleRate = c.sampleRate;
  std::vector<float> signal = MakeSignal(shape, sent);
  AddNoise(signal, shape, 10.0, 77);
  // Two bursts among the characters, a third of the way and two thirds of the way in.
  std::mt19937_64 generator(5);
  std::normal_distribution<float> crash(0.0F, 30.0F * static_cast<float>(shape.level));
  for (const double where : {0.4, 0.7}) {
    const auto at = static_cast<std::size_t>(where * static_cast<double>(signal.size()));
    for (std::size_t i = at; i < at + c.length; ++i)
      signal[i] = c.value != 0.0F ? c.value : crash(generator);
  }
  AfskDemodulator demodulator({.sampleRate = c.sampleRate, .tones = {}, .frame = kBaudot});
  const std::vector<std::uint8_t> got = Decode(demodulator, signal);
  // At most two characters lost or wrong at each burst, and the line goes on to the end.
  ASSERT_GE(got.size(), sent.size() - 4);
  EXPECT_LE(got.size(), sent.size());
  EXPECT_TRUE(std::equal(sent.begin(), sent.begin() + 20, got.begin()));
  EXPECT_TRUE(std::equal(sent.end() - 10, sent.end(), got.end() - 10));
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, DemodulatorAfterABurst,
    ::testing::Values(
        BurstCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), 200},
        BurstCase{"Infinite", std::numeric_limits<float>::infinity(), 200},
        BurstCase{"Huge", 1e18F, 200}, BurstCase{"StaticCrash", 0.0F, 40},
        BurstCase{"NotANumberAt48000", std::numeric_limits<float>::quiet_NaN(), 1200, 48000.0},
        BurstCase{"InfiniteAt48000", std::numeric_limits<float>::infinity(), 1200, 48000.0},
        BurstCase{"StaticCrashAt48000", 0.0F, 240, 48000.0}),
    [](const auto& param) { return std::string(param.param.name); });

class DemodulatorAmongClicks : public ::testing::TestWithParam<double> {};

TEST_P(DemodulatorAmongClicks, BlanksThemAndDecodesEveryCharacter) {
  // Static crashes 50 dB above a weak signal, a millisecond each, 20 a second: blanked as
  // they begin, they leave the characters whole.
  const double rate = GetParam();
  std::vector<std::uint8_t> sent;
  for (int i = 0; i < 3; ++i) sent.insert(sent.end(), kBaudotText.begin(), kBaudotText.end());
  SignalShape shape;
  shape.sampleRate = rate;
  shape.level = 0.01;
  std::vector<float> signal = MakeSignal(shape, sent);
  AddNoise(signal, shape, 10.0, 99);
  std::mt19937_64 generator(7);
  std::normal_distribution<float> crash(0.0F, 300.0F * static_cast<float>(shape.level));
  const auto every = static_cast<std::size_t>(rate / 20.0);
  const auto length = static_cast<std::size_t>(rate / 1000.0);
  for (std::size_t at = every; at + length < signal.size(); at += every) {
    for (std::size_t i = at; i < at + length; ++i) signal[i] += crash(generator);
  }
  AfskDemodulator demodulator({.sampleRate = rate, .tones = {}, .frame = kBaudot});
  EXPECT_EQ(Decode(demodulator, signal), sent);
}

INSTANTIATE_TEST_SUITE_P(Rates, DemodulatorAmongClicks, ::testing::Values(8000.0, 48000.0),
                         [](const auto& param) {
                           return "At" + std::to_string(static_cast<int>(param.param));
                         });

struct CarrierCase {
  const char* name;
  double carrier;  // Hz, from the start of the audio, 4 s before the signal
  double aboveDb;  // over the signal
};

class DemodulatorBesideACarrier : public ::testing::TestWithParam<CarrierCase> {};

TEST_P(DemodulatorBesideACarrier, TakesTheCarrierOutAndDecodesEveryCharacter) {
  const CarrierCase& c = GetParam();
  std::vector<std::uint8_t> sent;
  for (int i = 0; i < 3; ++i) sent.insert(sent.end(), kBaudotText.begin(), kBaudotText.end());
  SignalShape shape{.sampleRate = 8000.0, .tones = {}, .frame = kBaudot, .silence = 4.0};
  std::vector<float> signal = MakeSignal(shape, sent);
  AddCarrier(signal, shape, c.carrier, c.aboveDb);
  AddNoise(signal, shape, 3.0, 31);
  AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
  // Also before the carrier is known (two or three seconds): no all-space characters (the RUS
  // shift) from the carrier taken for the space.
  const std::vector<std::uint8_t> got = Decode(demodulator, signal);
  EXPECT_EQ(got, sent);
  ASSERT_EQ(demodulator.Carriers().size(), 1U);
  EXPECT_NEAR(demodulator.Carriers()[0], c.carrier, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Carriers, DemodulatorBesideACarrier,
                         ::testing::Values(CarrierCase{"HundredHzBelowTheMark", 2025.0, 10.0},
                                           CarrierCase{"SixtyHzBelowTheMark", 2065.0, 10.0},
                                           CarrierCase{"HalfwayBetweenTheTones", 2210.0, 10.0},
                                           CarrierCase{"HalfwayAndAsStrongAsTheSignal", 2210.0,
                                                       0.0},
                                           CarrierCase{"SixtyHzAboveTheSpace", 2355.0, 10.0},
                                           CarrierCase{"HundredHzAboveTheSpace", 2395.0, 10.0}),
                         [](const auto& param) { return std::string(param.param.name); });

struct ArrivingCarrierCase {
  const char* name;
  double carrier;  // Hz
  double aboveDb;  // over the signal
  double from;     // s into the audio; the signal begins at 0.5 s
  double snrDb;
  std::uint64_t seed;  // of the noise
  int before;          // texts (4.6 s each) that must come out exactly before the carrier
  int after;           // and at the end
};

class DemodulatorWhenACarrierComesUp : public ::testing::TestWithParam<ArrivingCarrierCase> {};

TEST_P(DemodulatorWhenACarrierComesUp, LosesOnlyTheCharactersOfItsFirstSeconds) {
  // Six times the text, 28 s: what was there before the carrier, and everything once it is
  // known (after two to four seconds), whatever was made of the characters meanwhile.
  const ArrivingCarrierCase& c = GetParam();
  std::vector<std::uint8_t> sent;
  for (int i = 0; i < 6; ++i) sent.insert(sent.end(), kBaudotText.begin(), kBaudotText.end());
  SignalShape shape{.sampleRate = 8000.0, .tones = {}, .frame = kBaudot};
  std::vector<float> signal = MakeSignal(shape, sent);
  AddCarrier(signal, shape, c.carrier, c.aboveDb, c.from);
  AddNoise(signal, shape, c.snrDb, c.seed);
  AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
  const std::vector<std::uint8_t> got = Decode(demodulator, signal);
  const auto before = static_cast<std::ptrdiff_t>(c.before * 28);
  const auto after = static_cast<std::ptrdiff_t>(c.after * 28);
  ASSERT_GE(got.size(), static_cast<std::size_t>(before + after));
  EXPECT_TRUE(std::equal(sent.begin(), sent.begin() + before, got.begin()));
  EXPECT_TRUE(std::equal(sent.end() - after, sent.end(), got.end() - after));
}

INSTANTIATE_TEST_SUITE_P(
    Carriers, DemodulatorWhenACarrierComesUp,
    ::testing::Values(ArrivingCarrierCase{"SixtyHzAboveTheSpaceDuringTheSignal", 2355.0, 10.0, 8.0,
                                          3.0, 33, 1, 3},
                      // Taken for the space at first, it gives all-space characters at a rate that
                      // is none of the far station's.
                      ArrivingCarrierCase{"HalfwayAsStrongJustBeforeTheSignal", 2210.0, 0.0, 0.0,
                                          -6.0, 30, 0, 5}),
    [](const auto& param) { return std::string(param.param.name); });

struct KeyingCase {
  double snrDb;
  std::uint64_t seed;  // of the keying and of the noise
};

class DemodulatorAfterRandomKeying : public ::testing::TestWithParam<KeyingCase> {};

TEST_P(DemodulatorAfterRandomKeying, LearnsTheSignalsOwnRateAgain) {
  // Three seconds of the two tones keyed at random every quarter of a bit (no characters, no
  // rate), then the signal on the same tones: whatever rate the keying taught, the signal's
  // characters come out whole once it has shown its own.
  const KeyingCase& c = GetParam();
  SignalShape shape{.sampleRate = 8000.0, .tones = {}, .frame = kBaudot, .silence = 0.0};
  std::vector<float> signal(4000);
  std::mt19937 keying(static_cast<std::mt19937::result_type>(c.seed));
  const auto piece = static_cast<int>(8000.0 / 45.45 / 4.0);
  double phase = 0.0;
  bool mark = true;
  for (int n = 0; n < 3 * 8000; ++n) {
    if (n % piece == 0) mark = (keying() & 1U) != 0;
    phase += 2.0 * std::numbers::pi * (mark ? 2125.0 : 2295.0) / 8000.0;
    signal.push_back(static_cast<float>(shape.level * std::cos(phase)));
  }
  std::vector<std::uint8_t> sent;
  for (int i = 0; i < 3; ++i) sent.insert(sent.end(), kBaudotText.begin(), kBaudotText.end());
  const std::vector<float> text = MakeSignal(shape, sent);
  signal.insert(signal.end(), text.begin(), text.end());
  signal.resize(signal.size() + 4000);
  AddNoise(signal, shape, c.snrDb, c.seed);
  AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
  const std::vector<std::uint8_t> got = Decode(demodulator, signal);
  const auto last = static_cast<std::ptrdiff_t>(2 * kBaudotText.size());
  ASSERT_GE(got.size(), static_cast<std::size_t>(last));
  EXPECT_TRUE(std::equal(sent.end() - last, sent.end(), got.end() - last));
}

INSTANTIATE_TEST_SUITE_P(Keying, DemodulatorAfterRandomKeying,
                         ::testing::Values(KeyingCase{10.0, 1}, KeyingCase{10.0, 2},
                                           KeyingCase{10.0, 4}, KeyingCase{3.0, 1},
                                           KeyingCase{3.0, 6}, KeyingCase{-3.0, 6}));

TEST(Demodulator, FindsCharactersAgainAfterLevelsLearnedFromAWrongFraming) {
  // A carrier 10 dB above a weak signal (-13 dB), halfway between the tones, from 4 s before
  // it: until the carrier is taken out, characters are read with a wrong framing and teach the
  // levels wrong values, after which no character would be likely enough to be taken again.
  // Most of the characters come out (some wrong, at this SNR).
  std::vector<std::uint8_t> sent;
  for (int i = 0; i < 6; ++i) sent.insert(sent.end(), kBaudotText.begin(), kBaudotText.end());
  SignalShape shape{.sampleRate = 8000.0, .tones = {}, .frame = kBaudot, .silence = 4.0};
  std::vector<float> signal = MakeSignal(shape, sent);
  AddCarrier(signal, shape, 2210.0, 10.0);
  AddNoise(signal, shape, -13.0, 85);
  AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
  EXPECT_GE(Decode(demodulator, signal).size(), 2 * sent.size() / 3);
}

struct UnfoundCarrierCase {
  const char* name;
  double carrier;  // Hz, from the start of the audio, as strong as the signal
  double snrDb;
  std::uint64_t seed;  // of the noise
};

class DemodulatorBesideAnUnfoundCarrier : public ::testing::TestWithParam<UnfoundCarrierCase> {};

// The share of a weak signal's time (after its first second) with the squelch open, with a
// carrier as strong as the signal or without one, on the same noise.
double OpenShare(const UnfoundCarrierCase& c, bool carrier) {
  std::vector<std::uint8_t> sent;
  for (int i = 0; i < 4; ++i) sent.insert(sent.end(), kBaudotText.begin(), kBaudotText.end());
  SignalShape shape{.sampleRate = 8000.0, .tones = {}, .frame = kBaudot, .silence = 2.0};
  std::vector<float> signal = MakeSignal(shape, sent);
  if (carrier) AddCarrier(signal, shape, c.carrier, 0.0);
  AddNoise(signal, shape, c.snrDb, c.seed);
  AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
  const auto from = static_cast<std::size_t>(3.0 * 8000.0);
  const std::size_t to = signal.size() - static_cast<std::size_t>(2.5 * 8000.0);
  std::size_t open = 0;
  std::size_t blocks = 0;
  for (std::size_t i = 0; i < signal.size(); i += 100) {
    demodulator.Feed(
        std::span<const float>(signal).subspan(i, std::min<std::size_t>(100, signal.size() - i)));
    if (i < from || i >= to) continue;
    ++blocks;
    if (demodulator.SignalPresent()) ++open;
  }
  return static_cast<double>(open) / static_cast<double>(blocks);
}

TEST_P(DemodulatorBesideAnUnfoundCarrier, KeepsTheSquelchOpenForTheSignalAsWithout) {
  // A weak signal and a carrier as strong, too weak yet to be taken out: a narrow line in the
  // band between the tones or beside them, where a receiver's narrow filter would leave broad
  // noise, and in the band the noise floor is taken from. It must not keep the squelch shut
  // for the signal, nor close it much more often than the noise alone does.
  const UnfoundCarrierCase& c = GetParam();
  const double without = OpenShare(c, false);

  EXPECT_GE(without, 0.5);
  EXPECT_GE(OpenShare(c, true), 0.75 * without);
}

INSTANTIATE_TEST_SUITE_P(
    Carriers, DemodulatorBesideAnUnfoundCarrier,
    ::testing::Values(UnfoundCarrierCase{"HalfwayBetweenTheTones", 2210.0, -12.0, 41},
                      UnfoundCarrierCase{"TwoRatesBelowTheMark", 2034.0, -12.0, 41},
                      UnfoundCarrierCase{"TwoRatesAboveTheSpace", 2386.0, -12.0, 41},
                      UnfoundCarrierCase{"HalfwayAtMinus15Db", 2210.0, -15.0, 41},
                      UnfoundCarrierCase{"HalfwayAtMinus15DbOtherNoise", 2210.0, -15.0, 42},
                      UnfoundCarrierCase{"BelowAtMinus15Db", 2034.0, -15.0, 41}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Demodulator, ACarrierThatComesUpIsTakenOutWithinTwoSeconds) {
  // A carrier 10 dB above the signal comes up during it, 60 Hz outside the tones or halfway
  // between them: the band's power rises, and a short look finds it before the long transform
  // (2.6 s) could hold it whole; the texts after the one it came up in come out exactly.
  for (const double carrier : {2065.0, 2210.0, 2355.0}) {
    SCOPED_TRACE(carrier);
    std::vector<std::uint8_t> sent;
    for (int i = 0; i < 6; ++i) sent.insert(sent.end(), kBaudotText.begin(), kBaudotText.end());
    SignalShape shape{.sampleRate = 8000.0, .tones = {}, .frame = kBaudot};
    std::vector<float> signal = MakeSignal(shape, sent);
    constexpr double kFrom = 8.0;  // s, in the second text (5.1 to 9.7 s)
    AddCarrier(signal, shape, carrier, 10.0, kFrom);
    AddNoise(signal, shape, 3.0, 33);
    AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
    std::vector<std::uint8_t> got;
    double found = -1.0;
    for (std::size_t i = 0; i < signal.size(); i += 100) {
      demodulator.Feed(
          std::span<const float>(signal).subspan(i, std::min<std::size_t>(100, signal.size() - i)));
      const std::vector<std::uint8_t> some = demodulator.TakeBytes();
      got.insert(got.end(), some.begin(), some.end());
      if (found < 0.0 && !demodulator.Carriers().empty()) found = static_cast<double>(i) / 8000.0;
    }
    EXPECT_GT(found, kFrom);
    EXPECT_LT(found, kFrom + 2.0);
    const auto after = static_cast<std::ptrdiff_t>(4 * kBaudotText.size());
    ASSERT_GE(got.size(), static_cast<std::size_t>(after));
    EXPECT_TRUE(std::equal(sent.end() - after, sent.end(), got.end() - after));
  }
}

TEST(Demodulator, AWeakCarrierOnceTakenOutIsHeldThroughTheNoise) {
  // A carrier as strong as a weak signal: noise takes it down in a few bits of sixteen now and
  // then, but never keys it. Let go so, it was back only seconds later, and the characters
  // meanwhile were read with it in the band.
  for (const std::uint64_t seed : {3U, 4U, 5U}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::vector<std::uint8_t> sent;
    for (int i = 0; i < 8; ++i) sent.insert(sent.end(), kBaudotText.begin(), kBaudotText.end());
    SignalShape shape{.sampleRate = 8000.0, .tones = {}, .frame = kBaudot, .silence = 3.0};
    std::vector<float> signal = MakeSignal(shape, sent);
    AddCarrier(signal, shape, 2210.0, 0.0);
    AddNoise(signal, shape, -12.0, seed);
    AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
    const std::size_t to = signal.size() - static_cast<std::size_t>(3.0 * 8000.0);
    bool found = false;
    std::size_t lost = 0;
    for (std::size_t i = 0; i < to; i += 800) {
      demodulator.Feed(
          std::span<const float>(signal).subspan(i, std::min<std::size_t>(800, to - i)));
      const bool now = !demodulator.Carriers().empty();
      if (found && !now) ++lost;
      found = found || now;
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(lost, 0U);
  }
}

TEST(Demodulator, AWeakStationIdlingOnLtrsIsNoCarrier) {
  // A run of LTRS drops its mark in one bit of 7.5; a weak carrier's bits drop in the noise
  // in a few percent. Over many looks in a row the two are told apart: the station's mark is
  // never taken out, however long it idles.
  for (const double snrDb : {-11.0, -12.0, -13.0}) {
    for (const std::uint64_t seed : {7U, 8U}) {
      SCOPED_TRACE(::testing::Message() << snrDb << " dB, seed " << seed);
      std::vector<std::uint8_t> sent(240, 0x1F);
      sent.insert(sent.end(), kBaudotText.begin(), kBaudotText.end());
      SignalShape shape{.sampleRate = 8000.0, .tones = {}, .frame = kBaudot};
      std::vector<float> signal = MakeSignal(shape, sent);
      AddNoise(signal, shape, snrDb, seed);
      AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
      std::size_t taken = 0;
      for (std::size_t i = 0; i < signal.size(); i += 800) {
        demodulator.Feed(std::span<const float>(signal).subspan(
            i, std::min<std::size_t>(800, signal.size() - i)));
        if (!demodulator.Carriers().empty()) ++taken;
      }
      EXPECT_EQ(taken, 0U);
    }
  }
}

// Characters from a transmitter that switches between two free-running oscillators (no phase
// continuity): its mark comes back after each space in the phase it would have had all along.
std::vector<float> SwitchedOscillators(const std::vector<std::uint8_t>& bytes, double level,
                                       double silence) {
  constexpr double kRate = 8000.0;
  const double halfBit = kRate / kBaudot.baud / 2.0;
  std::vector<bool> halves;  // mark or space, half a bit each
  for (int i = 0; i < 2 * 15; ++i) halves.push_back(true);
  for (const std::uint8_t byte : bytes) {
    halves.insert(halves.end(), 2, false);
    for (int bit = 0; bit < 5; ++bit) halves.insert(halves.end(), 2, ((byte >> bit) & 1) != 0);
    halves.insert(halves.end(), 3, true);
  }
  halves.insert(halves.end(), 2 * 15, true);
  const auto lead = static_cast<std::size_t>(silence * kRate);
  std::vector<float> out(
      lead + static_cast<std::size_t>(halfBit * static_cast<double>(halves.size())) + lead);
  for (std::size_t n = lead; n + lead < out.size(); ++n) {
    const auto half = static_cast<std::size_t>(static_cast<double>(n - lead) / halfBit);
    const double hertz = half < halves.size() && !halves[half] ? 2295.0 : 2125.0;
    out[n] = static_cast<float>(
        level * std::cos(2.0 * std::numbers::pi * hertz * static_cast<double>(n) / kRate));
  }
  return out;
}

TEST(Demodulator, AStationWithSwitchedOscillatorsIdlingOnLtrsIsNoCarrierOnceItSends) {
  // Its mark holds its phase across the start bits of a long run of LTRS (half a minute): over
  // many looks at -11 to -13 dB it could be taken for a carrier, which no test of coherence
  // tells from one. It is not, or it is let go as soon as it sends: nothing is taken out from a
  // second after its text begins; at -6 dB the text comes out whole.
  struct Case {
    double snrDb;
    std::uint64_t seed;
  };
  for (const Case c :
       {Case{-6.0, 7}, Case{-11.0, 8}, Case{-12.0, 7}, Case{-12.0, 9}, Case{-13.0, 8}}) {
    SCOPED_TRACE(::testing::Message() << c.snrDb << " dB, seed " << c.seed);
    std::vector<std::uint8_t> sent(240, 0x1F);
    sent.insert(sent.end(), kBaudotText.begin(), kBaudotText.end());
    SignalShape shape{.sampleRate = 8000.0, .tones = {}, .frame = kBaudot};
    std::vector<float> signal = SwitchedOscillators(sent, shape.level, shape.silence);
    AddNoise(signal, shape, c.snrDb, c.seed);
    const double textFrom = shape.silence + (15.0 + 240 * 7.5) / kBaudot.baud;
    AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
    std::vector<std::uint8_t> got;
    std::size_t taken = 0;
    for (std::size_t i = 0; i < signal.size(); i += 800) {
      demodulator.Feed(
          std::span<const float>(signal).subspan(i, std::min<std::size_t>(800, signal.size() - i)));
      const std::vector<std::uint8_t> some = demodulator.TakeBytes();
      got.insert(got.end(), some.begin(), some.end());
      if (static_cast<double>(i) / 8000.0 > textFrom + 1.0 && !demodulator.Carriers().empty()) {
        ++taken;
      }
    }
    EXPECT_EQ(taken, 0U);
    if (c.snrDb >= -6.0) {
      ASSERT_GE(got.size(), kBaudotText.size());
      EXPECT_TRUE(std::equal(kBaudotText.begin(), kBaudotText.end(),
                             got.end() - static_cast<std::ptrdiff_t>(kBaudotText.size())));
    }
  }
}

TEST(Demodulator, ACarrierThatComesUpIsNeverTakenForATone) {
  // Until a carrier that comes up 10 dB above the signal is found (a second or two), the tone
  // finder sees a line far stronger than either tone beside or between them: taken for the
  // space, with the mark a shift away, it would give all-space characters (the RUS shift, which
  // turns what follows into Cyrillic). It holds its level bit after bit: no tone of a pair.
  for (const double carrier : {2065.0, 2210.0, 2355.0}) {
    for (const std::uint64_t seed : {2U, 3U, 4U}) {
      SCOPED_TRACE(::testing::Message() << carrier << " Hz, seed " << seed);
      std::vector<std::uint8_t> sent;
      for (int i = 0; i < 4; ++i) sent.insert(sent.end(), kBaudotText.begin(), kBaudotText.end());
      SignalShape shape{.sampleRate = 8000.0, .tones = {}, .frame = kBaudot};
      std::vector<float> signal = MakeSignal(shape, sent);
      constexpr double kFrom = 8.0;  // s, in the second text (5.1 to 9.7 s)
      AddCarrier(signal, shape, carrier, 10.0, kFrom);
      AddNoise(signal, shape, 3.0, seed);
      AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
      const std::vector<std::uint8_t> got = Decode(demodulator, signal);
      EXPECT_EQ(std::count(got.begin(), got.end(), 0), 0);
      const auto whole = static_cast<std::ptrdiff_t>(kBaudotText.size());
      ASSERT_GE(got.size(), 3 * kBaudotText.size());
      EXPECT_TRUE(std::equal(sent.begin(), sent.begin() + whole, got.begin()));
      EXPECT_TRUE(std::equal(sent.end() - 2 * whole, sent.end(), got.end() - 2 * whole));
    }
  }
}

TEST(Demodulator, AStationThatIdlesOnMarkIsNoCarrierOnceItSends) {
  // Seconds of mark before the characters (and after them): a steady line, taken for a
  // carrier, until the keying begins; then every character, and nothing from the mark after.
  struct Idle {
    double seconds;
    double snrDb;
    std::uint64_t seed;
  };
  // At -6 dB: found as its first characters are sent, let go only characters later, noise
  // that hides a bit of the first character's energy, LTRS first with only its start bit.
  for (const Idle idle :
       {Idle{4.0, 3.0, 32}, Idle{5.0, 0.0, 30}, Idle{6.0, 10.0, 30}, Idle{3.0, -6.0, 59},
        Idle{3.0, -6.0, 115}, Idle{4.0, -6.0, 11}, Idle{4.0, -6.0, 25}, Idle{8.0, -6.0, 78}}) {
    SCOPED_TRACE(::testing::Message() << idle.seconds << " s, " << idle.snrDb << " dB");
    SignalShape shape{.sampleRate = 8000.0, .tones = {}, .frame = kBaudot, .lead = idle.seconds};
    std::vector<float> signal = MakeSignal(shape, kBaudotText);
    AddNoise(signal, shape, idle.snrDb, idle.seed);
    AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
    EXPECT_EQ(Decode(demodulator, signal), kBaudotText);
  }
}

TEST(Demodulator, NoiseAloneDecodesNothing) {
  // A minute of noise at a few levels: the squelch keeps it all out.
  for (const double level : {0.001, 0.05, 0.5}) {
    std::mt19937_64 generator(static_cast<std::uint64_t>(level * 1000.0) + 7);
    std::normal_distribution<double> noise(0.0, level);
    std::vector<float> samples(8000 * 60);
    for (float& s : samples) s = static_cast<float>(noise(generator));
    AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
    EXPECT_TRUE(Decode(demodulator, samples).empty()) << "noise level " << level;
    EXPECT_FALSE(demodulator.SignalPresent());
  }
}

TEST(Demodulator, NoiseThroughANarrowFilterDecodesNothing) {
  // A receiver's 300 or 500 Hz filter around the tones and no station: the noise stands as
  // high at the tones as anywhere the filter passes, but the band beyond is far below it.
  // Taken against that band, it would open the squelch and print a line of text a minute.
  for (const double width : {300.0, 500.0}) {
    SCOPED_TRACE(width);
    std::mt19937_64 generator(static_cast<std::uint64_t>(width));
    std::normal_distribution<double> noise(0.0, 0.3);
    std::vector<float> samples(8000 * 60);
    for (float& s : samples) s = static_cast<float>(noise(generator));
    AfskDemodulator quiet({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
    EXPECT_LE(Decode(quiet, BandPassed(samples, 8000.0, 2210.0, width)).size(), 2U);
    // ... while a station there decodes whole through the same filter.
    SignalShape shape{.sampleRate = 8000.0, .tones = {}, .frame = kBaudot, .silence = 3.0};
    std::vector<float> signal = MakeSignal(shape, kBaudotText);
    AddNoise(signal, shape, 0.0, 23);
    AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
    EXPECT_EQ(Decode(demodulator, BandPassed(signal, 8000.0, 2210.0, width)), kBaudotText);
  }
}

TEST(Demodulator, AStationOffTuneThroughANarrowFilterIsFramedFromItsFirstCharacter) {
  // A station 100 Hz off tune at 45.45 baud, heard through a receiver's 500 Hz filter centred
  // on its tones, beginning to send a few bits after its carrier comes up out of the noise:
  // the hunt begins in the filtered noise just before its first start and must not frame its
  // first characters a few bits off (the window looked at ending short of the first start).
  const AfskTones offTune{.mark = 2225.0, .space = 2395.0};
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    SignalShape shape{
        .sampleRate = 8000.0, .tones = offTune, .frame = kBaudot, .silence = 3.0, .lead = 0.04};
    std::vector<float> signal = MakeSignal(shape, kBaudotText);
    AddNoise(signal, shape, 3.0, seed);
    AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
    const std::vector<std::uint8_t> got =
        Decode(demodulator, BandPassed(signal, 8000.0, 2310.0, 500.0));
    // The text whole from its first character on; what the squelch lets through of the noise
    // around it is tested above and below.
    EXPECT_TRUE(std::search(got.begin(), got.end(), kBaudotText.begin(), kBaudotText.end()) !=
                got.end())
        << ::testing::PrintToString(got);
  }
}

TEST(Demodulator, NothingFromTheNoiseAroundASignal) {
  // Strong characters between long stretches of noise: exactly the characters come out.
  SignalShape shape{.sampleRate = 8000.0, .tones = {}, .frame = kBaudot, .silence = 10.0};
  std::vector<float> signal = MakeSignal(shape, kBaudotText);
  AddNoise(signal, shape, 10.0, 99);
  AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
  EXPECT_EQ(Decode(demodulator, signal), kBaudotText);
  EXPECT_FALSE(demodulator.SignalPresent()) << "closed again after the signal";
}

TEST(Demodulator, TheSquelchStaysClosedOnceAStrongSignalHasGone) {
  // The spectrum's short average holds a strong signal for a second or more after it has gone:
  // the squelch closes at its end and does not open again on what the average still holds,
  // where the noise in the tones' lobes would give a character or two after the text.
  for (const double snrDb : {30.0, 20.0, 10.0}) {
    for (const std::uint64_t seed : {1U, 3U, 18U}) {
      SCOPED_TRACE(::testing::Message() << snrDb << " dB, seed " << seed);
      SignalShape shape{.sampleRate = 8000.0, .tones = {}, .frame = kBaudot, .silence = 6.0};
      std::vector<float> signal = MakeSignal(shape, kBaudotText);
      AddNoise(signal, shape, snrDb, seed);
      AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
      std::vector<std::uint8_t> got;
      int opened = 0;
      bool open = false;
      for (std::size_t i = 0; i < signal.size(); i += 100) {
        demodulator.Feed(std::span<const float>(signal).subspan(
            i, std::min<std::size_t>(100, signal.size() - i)));
        const std::vector<std::uint8_t> some = demodulator.TakeBytes();
        got.insert(got.end(), some.begin(), some.end());
        if (demodulator.SignalPresent() && !open) ++opened;
        open = demodulator.SignalPresent();
      }
      EXPECT_EQ(got, kBaudotText);
      EXPECT_EQ(opened, 1);
    }
  }
}

TEST(Demodulator, ATransmissionSecondsAfterAnotherDecodesWhole) {
  // Two overs with a pause between them, in silence or in noise: the squelch closes in the
  // pause and opens on the second signal itself, not on what a strong first one leaves in
  // the spectrum's average for a second or more, and learns its levels from it.
  for (const double pause : {1.0, 2.0, 3.0}) {
    for (const bool noisy : {false, true}) {
      SCOPED_TRACE(::testing::Message() << pause << " s pause, noise " << noisy);
      SignalShape shape{.sampleRate = 8000.0, .tones = {}, .frame = kBaudot, .silence = pause / 2};
      std::vector<float> signal = MakeSignal(shape, kBaudotText);
      const std::vector<float> one = signal;
      signal.insert(signal.end(), one.begin(), one.end());
      if (noisy) AddNoise(signal, shape, 30.0, 17);
      std::vector<std::uint8_t> twice = kBaudotText;
      twice.insert(twice.end(), kBaudotText.begin(), kBaudotText.end());
      AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
      EXPECT_EQ(Decode(demodulator, signal), twice);
    }
  }
}

TEST(Demodulator, AStationBeyondTheSearchIdlingOnMarkIsNoSignal) {
  // Another station 250 or 300 Hz up, alone, with seconds of mark before and after its text:
  // its steady mark and what lies a shift beside it make no pair, so nothing comes of it.
  for (const double up : {250.0, 300.0}) {
    for (const double snrDb : {10.0, 0.0}) {
      SCOPED_TRACE(::testing::Message() << up << " Hz up, " << snrDb << " dB");
      SignalShape beside{.sampleRate = 8000.0,
                         .tones = {.mark = 2125.0 + up, .space = 2295.0 + up},
                         .frame = kBaudot,
                         .silence = 2.0,
                         .lead = 5.0};
      std::vector<float> signal = MakeSignal(beside, kBaudotText);
      AddNoise(signal, beside, snrDb, 1);
      AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
      EXPECT_TRUE(Decode(demodulator, signal).empty());
    }
  }
}

TEST(Demodulator, AStationBeyondTheSearchIsNoSignalAndGivesWayToOneThatComes) {
  // Another station 250 Hz up and 6 dB weaker, from seconds before the signal to seconds after
  // it, keying from its start: one of its tones and what lies a shift below make no pair, so
  // nothing comes of it alone, and the signal's first and last characters come out whole, with
  // nothing after.
  for (const double snrDb : {-4.0, 8.0}) {
    SCOPED_TRACE(snrDb);
    SignalShape shape{.sampleRate = 8000.0, .tones = {}, .frame = kBaudot, .silence = 3.0};
    std::vector<float> signal = MakeSignal(shape, kBaudotText);
    std::vector<std::uint8_t> other;
    for (int i = 0; i < 4; ++i) other.insert(other.end(), kBaudotText.begin(), kBaudotText.end());
    SignalShape beside{.sampleRate = 8000.0,
                       .tones = {.mark = 2375.0, .space = 2545.0},
                       .frame = kBaudot,
                       .level = shape.level / 2.0,
                       .silence = 0.0,
                       .lead = 0.0};
    const std::vector<float> station = MakeSignal(beside, other);
    ASSERT_GT(station.size(), signal.size());
    std::vector<float> alone(station.begin(), station.begin() + 8000 * 3);
    for (std::size_t i = 0; i < signal.size(); ++i) signal[i] += station[i];
    AddNoise(signal, shape, snrDb, 41);
    AddNoise(alone, shape, snrDb, 4);
    AfskDemodulator quiet({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
    EXPECT_TRUE(Decode(quiet, alone).empty()) << "the other station alone";
    AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
    EXPECT_EQ(Decode(demodulator, signal), kBaudotText);
  }
}

TEST(Demodulator, SilenceAndFullScaleDoNotUpsetIt) {
  AfskDemodulator demodulator({.sampleRate = 8000.0, .tones = {}, .frame = kBaudot});
  std::vector<float> samples(8000 * 3, 0.0F);
  EXPECT_TRUE(Decode(demodulator, samples).empty());
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 7) % 2 ? 1.0F : -1.0F;
  Decode(demodulator, samples);
  // Whatever a square wave gives, the next signal still decodes.
  SignalShape shape;
  std::vector<float> signal = MakeSignal(shape, kBaudotText);
  AddNoise(signal, shape, 20.0, 5);
  const std::vector<std::uint8_t> bytes = Decode(demodulator, signal);
  ASSERT_GE(bytes.size(), kBaudotText.size());
  EXPECT_TRUE(std::equal(kBaudotText.begin(), kBaudotText.end(),
                         bytes.end() - static_cast<std::ptrdiff_t>(kBaudotText.size())));
}

}  // namespace
}  // namespace stentor
