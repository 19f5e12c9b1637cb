#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <vector>

namespace stentor {

// Takes steady carriers out of the baseband (a station tuning up, a heterodyne, a birdie):
// what the tone finder would take for a tone and the noise floor for noise.
//
// A carrier is a narrow line whose level holds over seconds. Every half of a long
// transform (about 2.5 s) the strongest lines are looked at, and where the band's power rises
// steeply, in a transform of half the length soon after: one whose few bins hold far more
// power than its surroundings (a keyed tone spreads over its keying sidebands) and whose level
// at that frequency, bit by bit over the whole transform, holds in both halves and hardly ever
// drops (a keyed tone drops in every character, even in a run of LTRS) is a carrier. Its amplitude
// and phase are then followed and subtracted, sample by sample: a notch a few Hz wide, which a
// keyed tone 60 Hz away does not notice. As soon as the line is all but gone in a few bits of the
// last few characters (the carrier keys, a station that idled on mark has begun to send, or it has
// gone), it is let go; a weak one, which noise takes that far down now and then, only once the
// mean of its last bits, in phase, has lost its amplitude as well (which noise leaves).
class CarrierNotch {
 public:
  struct Setup {
    double sampleRate = 0.0;  // of the baseband
    double baud = 45.45;
    double band = 0.0;  // Hz either side of 0 where carriers are looked for
  };

  explicit CarrierNotch(const Setup& setup);

  // Takes one baseband sample (numbered from 0 on); returns it without the carriers.
  std::complex<float> Push(std::complex<float> sample);
  // The carriers as followed now, where they were at an earlier sample (within the last few
  // seconds): what to take out of a sample that is run through again.
  std::complex<float> CarriersAt(std::int64_t index) const;
  // The carriers taken out now, in Hz of the baseband.
  std::vector<double> Carriers() const;
  // How many carriers were found so far: what came before each was seen with it.
  std::uint32_t Found() const { return found_; }
  // How many were let go so far: what came since each began to key was seen without it.
  std::uint32_t LetGo() const { return letGo_; }
  // Where the last carrier let go first went down in a bit of those it was let go for: where
  // it began to key, or a character after (a first character may have kept it up throughout).
  std::int64_t DroppedFrom() const { return droppedFrom_; }
  // The last carrier let go, as it held before it went down, at an earlier sample before
  // it went down (0 from there on): what to take out of a sample that is run through again where
  // it has gone rather than begun to key (a carrier beside a station's tones that ended).
  std::complex<float> LetGoAt(std::int64_t index) const;
  // Its frequency, in Hz of the baseband.
  double LetGoHertz() const;

 private:
  static constexpr std::size_t kCoherentBits = 32;
  struct Carrier {
    double step = 0.0;                  // radians per sample
    std::complex<double> turn{1.0};     // e^(i step)
    std::complex<double> phasor{1.0};   // e^(i step n) at the newest sample
    std::complex<double> amplitude{};   // followed, in the phasor's frame
    std::complex<double> blockSum{};    // of the bit being measured
    std::complex<double> blockStart{};  // the amplitude where that bit began
    int blockFill = 0;
    double level = 0.0;       // energy of a bit's mean, as the carrier holds it
    double noise = 0.0;       // energy of the noise on a bit's mean
    std::uint32_t drops = 0;  // the last bits, one a bit: 1 where the level had gone
    // The last bits' means, in the phasor's frame, and their sum.
    std::array<std::complex<double>, kCoherentBits> means{};
    std::size_t meanAt = 0;
    std::complex<double> coherentSum{};
    std::int64_t tailDrop = 0;    // where it had gone in the last bits before it was found
    std::complex<double> held{};  // the amplitude at the end of its last bit that did not drop
  };
  struct Line {
    double step = 0.0;
    double level = 0.0;
  };
  struct Tally {
    double step = 0.0;
    std::int64_t at = 0;  // the newest sample of the last look counted
    std::size_t bits = 0;
    std::size_t drops = 0;
  };
  struct Released {
    double step = 0.0;
    std::int64_t at = 0;  // the sample where it was let go
  };

  // Looks for carriers in the last `length` samples: the whole transform, or its newer half.
  void Analyse(std::size_t length);
  void WatchRise(std::complex<float> sample);
  std::vector<double> Spectrum() const;
  std::vector<Line> Candidates(const std::vector<double>& power) const;
  // The frequency to a small part of a bin, from the phase the line turns through.
  double Refined(double step) const;
  // The level of the line in each bit of the transform: steady, or not a carrier; and where it
  // went down in the last few bits, if it did.
  bool Steady(double step, double& level, double& noise, std::int64_t& tailDrop);
  // Adds a long look's bits at the line to those of the looks in a row before; true when
  // so few of them dropped that the line is steady.
  bool Tallied(double step, std::size_t bits, std::size_t drops, std::size_t newerDrops);
  std::complex<double> Mean(double step, std::size_t from, std::size_t count) const;
  // Takes the sample into what is known of the carrier; returns the carrier in it.
  std::complex<float> Follow(Carrier& carrier, std::complex<float> sample);
  // The mean of its last bits, in phase, holds far less than its level: it keys.
  bool Incoherent(const Carrier& carrier) const;
  bool Near(double step) const;
  // Where a carrier being let go went down, to a sample or so.
  std::int64_t EndOf(const Carrier& carrier) const;
  // Let go within the last transform: not taken again while it still holds the time before.
  bool LetGoLately(double step);

  Setup setup_;
  std::size_t size_;
  std::size_t hop_;
  std::size_t bit_;  // samples
  double follow_;    // weight of a sample in a carrier's amplitude
  std::vector<float> window_;
  std::vector<float> shortWindow_;  // for the newer half alone
  // The transform's twiddles, for both lengths.
  std::vector<std::complex<float>> twiddles_;
  std::size_t looking_ = 0;                  // samples in the look being made
  std::vector<std::complex<float>> input_;   // the last size_ samples, oldest at position_
  std::vector<std::complex<float>> looked_;  // the same, oldest first, as they are looked at
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  std::size_t sinceAnalysis_ = 0;
  std::int64_t newest_ = -1;
  std::vector<Carrier> carriers_;
  std::vector<Released> released_;  // the carriers let go within the last transform
  std::vector<Tally> tallies_;      // lines looked at in the last long look, not yet carriers
  std::uint32_t found_ = 0;
  std::uint32_t letGo_ = 0;
  std::array<double, 4> quarters_{};  // the band's energy in the last quarters, oldest first
  std::size_t quartersSeen_ = 0;
  double quarterEnergy_ = 0.0;
  std::size_t quarterFill_ = 0;
  int quickLooks_ = 0;
  std::int64_t droppedFrom_ = 0;
  Carrier lastLetGo_;
  std::int64_t lastLetGoAt_ = -1;  // the sample where it was let go; -1 before any
  std::int64_t letGoEnd_ = 0;      // where it ended, if it did
};

}  // namespace stentor
