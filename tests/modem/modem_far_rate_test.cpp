// The far station's rate a few percent off the rate the UART is set to, at every setting, and its
// stop bits other than the UART's: as a UART resynchronises on every start bit, every character
// must come out as sent, whether the transmission is one line or a long text, from a recording's
// first sample or behind seconds of silence, on tune or a few hertz off it, clean or in noise, at
// 8000 or 48000 Hz.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "modem/afsk_demodulator.h"
#include "modem/minimodem_baudot.h"
#include "modem/modem_signal.h"

namespace stentor {
namespace {

using testing::AddNoise;
using testing::DecodedInBlocks;
using testing::MakeSignal;
using testing::MinimodemDecode;
using testing::MinimodemEncode;
using testing::SignalShape;

constexpr CharacterFrame kBaudot{
    .baud = 45.0, .dataBits = 5, .parity = FrameParity::None, .stopHalves = 3};

constexpr const char* kLine = "CQ CQ TEST DE QZ7XT QZ7XT K";
constexpr const char* kLongText =
    "QZ1ABC DE QZ7XT GE OM TNX FER CALL UR RST 599 599 NAME IS ALEX QTH LAKEVIEW\n"
    "RIG 100 W ANT DIPOLE AT 12 M WX 5 C NR 0123 HW? QZ1ABC DE QZ7XT KN\n";

struct Transmission {
  const char* what;
  double sampleRate;
  double silence;  // seconds before and after (none: the signal from the first sample)
  double offTune;  // Hz
  bool noisy;      // white noise all through, the signal well above what the modem needs
  bool longText;
};

constexpr Transmission kTransmissions[] = {
    {"one line from a recording's first sample", 8000.0, 0.0, 0.0, false, false},
    {"one line behind 2 s of silence", 8000.0, 2.0, 0.0, false, false},
    {"one line 3 Hz off tune behind 2 s of silence", 8000.0, 2.0, 3.0, false, false},
    {"one line 7 Hz off tune behind 1.3 s of silence", 8000.0, 1.3, -7.0, false, false},
    {"one line at 48000 Hz behind 2 s of silence", 48000.0, 2.0, 2.0, false, false},
    {"a long text in noise behind 2 s of noise alone", 8000.0, 2.0, -4.0, true, true},
};

// Well above where errors begin at the rate (0 dB in 3000 Hz at 45 baud), higher as the bits
// grow shorter.
double ModerateSnr(double baud) {
  return 10.0 * std::log10(baud / 45.0);
}

// The characters decoded from a transmission sent at `sent` baud with `stopHalves` half bits of
// stop, the UART at `setting` with its one and a half.
void ExpectEveryCharacter(const Transmission& t, double setting, double sent, int stopHalves) {
  const std::vector<std::uint8_t> codes = MinimodemEncode(t.longText ? kLongText : kLine);
  const AfskTones tuned;
  SignalShape shape{.sampleRate = t.sampleRate,
                    .tones = {tuned.mark + t.offTune, tuned.space + t.offTune},
                    .frame = kBaudot,
                    .silence = t.silence,
                    .lead = t.silence == 0.0 ? 0.05 : 0.3};
  shape.frame.baud = sent;
  shape.frame.stopHalves = stopHalves;
  std::vector<float> signal = MakeSignal(shape, codes);
  if (t.silence == 0.0) signal.resize(signal.size() + 4000);  // what a recording ends with
  if (t.noisy) {
    // Cut half a second after the signal's end: what the squelch lets through of the noise
    // after a signal is not the matter here.
    signal.resize(signal.size() - static_cast<std::size_t>((t.silence - 0.5) * t.sampleRate));
    AddNoise(signal, shape, ModerateSnr(setting), 97);
  }
  CharacterFrame frame = kBaudot;
  frame.baud = setting;
  AfskDemodulator demodulator({.sampleRate = t.sampleRate, .tones = tuned, .frame = frame});
  const std::vector<std::uint8_t> got = DecodedInBlocks(demodulator, signal, 256);
  EXPECT_EQ(got, codes) << t.what << ", sent at " << sent << " baud with " << stopHalves / 2.0
                        << " stop bits:\n"
                        << MinimodemDecode(got);
}

struct FarRate {
  double setting;  // baud, as the UART is programmed
  double percent;  // how far the far station's rate is off it
};

class FarStationRate : public ::testing::TestWithParam<FarRate> {};

TEST_P(FarStationRate, EveryCharacterComesOutAsSent) {
  const FarRate& c = GetParam();
  for (const Transmission& t : kTransmissions) {
    ExpectEveryCharacter(t, c.setting, c.setting * (1.0 + c.percent / 100.0), 3);
  }
}

struct FarStop {
  double setting;
  int stopHalves;  // the far station's stop bits, in half bits
};

class FarStationStopBits : public ::testing::TestWithParam<FarStop> {};

TEST_P(FarStationStopBits, EveryCharacterComesOutAsSent) {
  // A UART that checks its stop bit and then waits for the next start takes characters with one
  // or two stop bits as well as with one and a half.
  const FarStop& c = GetParam();
  for (const double percent : {-3.0, 0.0, 2.5}) {
    for (const std::size_t i : {0U, 2U, 5U}) {
      ExpectEveryCharacter(kTransmissions[i], c.setting, c.setting * (1.0 + percent / 100.0),
                           c.stopHalves);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stops, FarStationStopBits,
                         ::testing::Values(FarStop{45.0, 2}, FarStop{45.0, 4}, FarStop{50.0, 2},
                                           FarStop{50.0, 4}, FarStop{75.0, 2}, FarStop{75.0, 4},
                                           FarStop{100.0, 2}, FarStop{100.0, 4}),
                         [](const auto& param) {
                           return "At" + std::to_string(static_cast<int>(param.param.setting)) +
                                  (param.param.stopHalves == 2 ? "OneStopBit" : "TwoStopBits");
                         });

std::vector<FarRate> Grid() {
  std::vector<FarRate> grid;
  for (const double setting : {45.0, 50.0, 75.0, 100.0}) {
    for (const double percent : {-3.0, -2.5, -1.5, -0.5, 0.0, 1.0, 2.0, 2.5, 3.0}) {
      grid.push_back({setting, percent});
    }
  }
  return grid;
}

INSTANTIATE_TEST_SUITE_P(Grid, FarStationRate, ::testing::ValuesIn(Grid()), [](const auto& param) {
  std::ostringstream name;
  const double percent = param.param.percent;
  name << "At" << static_cast<int>(param.param.setting) << (percent < 0.0 ? "Minus" : "Plus")
       << static_cast<int>(std::lround(std::abs(percent) * 10.0)) << "Permille";
  return name.str();
});

}  // namespace
}  // namespace stentor
