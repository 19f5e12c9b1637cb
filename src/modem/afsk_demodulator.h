#pragma once

#include <complex>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "modem/afsk_tones.h"
#include "modem/baseband_converter.h"
#include "modem/bit_tone_filter.h"
#include "modem/carrier_notch.h"
#include "modem/character_frame.h"
#include "modem/character_sync.h"
#include "modem/energy_history.h"
#include "modem/impulse_blanker.h"
#include "modem/spectrum_watch.h"
#include "modem/tone_levels.h"

namespace stentor {

// Receives binary FSK: audio in, characters out.
//
// Samples that are not numbers and short bursts far above the audio's level are blanked; the
// band around the two tones is moved to baseband, where steady carriers are taken out; the
// spectrum watch finds the tones (up
// to SearchRange off), which a mixer then moves to where the filters are, and opens the
// squelch while a signal is there; a filter matched to one bit at each tone gives its sum at
// every sample; the tone levels weigh each bit by how likely it is mark or space, so a tone
// that fades moves the threshold with it; the character sync finds each character's start,
// its bit timing and its likeliest value, bit by bit or in phase over the whole character. A
// character is given out only while the squelch is open and only if its bits carry clearly more
// energy than noise alone would.
class AfskDemodulator {
 public:
  struct Setup {
    double sampleRate = 8000.0;
    AfskTones tones;
    CharacterFrame frame;
    double searchRange = 150.0;  // Hz either way
  };

  explicit AfskDemodulator(const Setup& setup);

  void Feed(std::span<const float> samples);
  // The characters decoded since the last call, each its data bits.
  std::vector<std::uint8_t> TakeBytes();

  double FrequencyOffset() const { return watch_.Offset(); }
  // The steady carriers taken out, in Hz of the audio.
  std::vector<double> Carriers() const;
  bool SignalPresent() const { return SquelchOpen(); }

 private:
  void Take(std::complex<float> sample);
  std::complex<float> Untune(std::complex<float> sample);
  // What the carriers found or let go changed in the audio the rest was run on.
  void CarriersChanged();
  void SquelchChanged();
  bool SquelchOpen() const;
  bool TonesTakenOut() const;
  bool BesideTheTones(double hertz) const;  // in Hz of the baseband
  void Replay(std::int64_t from);
  std::int64_t Onset(std::int64_t from, std::int64_t now) const;
  void Decode();
  void Accept(const FoundCharacter& found);
  // The levels learned from what was wrongly taken: learned again, and true.
  bool LevelsLost();
  // The noise floor moved far from where the levels were learned: the whole band rose or fell.
  void FollowBand();
  void ResetLevels(double noise, double signal);
  double BitNoise() const;
  double MeanBitEnergy(std::int64_t from, std::int64_t to) const;
  // Of both tones' windows together.
  double MeanWindowEnergy(std::int64_t from, std::int64_t to) const;

  Setup setup_;
  ImpulseBlanker blanker_;
  std::vector<float> input_;
  double markOffset_;
  double spaceOffset_;
  BasebandConverter converter_;
  CarrierNotch notch_;
  double samplesPerBit_;
  BitToneFilter markFilter_;
  BitToneFilter spaceFilter_;
  SpectrumWatch watch_;
  EnergyHistory history_;
  std::vector<std::complex<float>> recent_;  // the last second or so, as it came
  ToneLevels levels_;
  double levelsNoise_ = 0.0;  // the bit noise the levels stand at
  double resetNoise_ = 0.0;   // ... and the one they were learned at
  CharacterSync sync_;
  std::complex<double> tuning_{1.0, 0.0};  // the mixer that takes the tones' offset out
  std::complex<double> tuningStep_{1.0, 0.0};
  std::uint32_t carriersFound_ = 0;
  std::uint32_t carriersLetGo_ = 0;
  // Where a carrier that was let go began to key (a station that idled on mark).
  std::int64_t keyedFrom_ = std::numeric_limits<std::int64_t>::min() / 2;
  // The last carrier let go was beside the tones: it is taken out, as it held, where it was.
  bool replayLetGo_ = false;
  bool open_ = false;
  std::int64_t limit_ = -1;        // the last start decoded: where the squelch last closed
  std::int64_t decodedTo_ = -1;    // the end of the last character given out
  std::int64_t relearnedAt_ = -1;  // where the levels were last checked against the bits
  std::vector<std::complex<float>> baseband_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace stentor
