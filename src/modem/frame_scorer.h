#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <vector>

#include "modem/character_frame.h"
#include "modem/energy_history.h"
#include "modem/tone_levels.h"

namespace stentor {

// How likely a character is to start at a given sample, from the bit filters' sums over its
// bits and the mark bit before it. For each value of the data bits:
// - bit by bit: each bit's tone present in some phase of its own (the non-coherent detector);
// - the whole character in phase: a modulator whose phase runs on from bit to bit (as
//   phase-continuous keying does) puts each bit's sum at a phase that follows from the
//   levels and the times of the level changes, so the sums add up with only one phase
//   unknown. This is worth several dB when it holds;
// and the two taken as equally likely, so a signal whose phase jumps loses nothing.
class FrameScorer {
 public:
  static constexpr int kMaxWindows = 12;  // the mark before, start, 8 data, parity, stop

  struct Score {
    double best = 0.0;      // log-likelihood (over noise alone) of the likeliest character
    double any = 0.0;       // of a character of any value, all values alike
    double pause = 0.0;     // of mark all through instead
    std::uint8_t data = 0;  // the likeliest character's data bits
    // The windows: the mark before, the start bit, data, parity, the first stop bit; the
    // sample that ends each, and the level of each in the likeliest character.
    std::array<std::int64_t, kMaxWindows> ends{};
    std::array<bool, kMaxWindows> marks{};
    int windows = 0;
  };

  // markFrequency and spaceFrequency: the bit filters' frequencies, radians per sample.
  FrameScorer(const CharacterFrame& frame, double markFrequency, double spaceFrequency);

  // The whole score of a character starting there (fractions of a sample count), its bits
  // `bit` samples long (the far transmitter's rate may differ a little from the nominal).
  Score Evaluate(EnergyHistory& history, const ToneLevels& levels, double start, double bit) const;
  // Only the likeliest character's log-likelihood, roughly: for comparing starts and rates.
  double Likeliest(EnergyHistory& history, const ToneLevels& levels, double start,
                   double bit) const;
  int Windows() const { return windows_; }

 private:
  struct Window;
  struct WindowSet;
  void Fill(EnergyHistory& history, const ToneLevels& levels, double start, double bit,
            WindowSet& windows) const;
  // Each window's evidence for its tone alone (for a level that moves within the character).
  void FillAlone(const EnergyHistory& history, const ToneLevels& levels, WindowSet& windows) const;
  // What the log-likelihoods of one value are worked out from: the sums in phase and each
  // tone's evidence over its windows.
  struct Sums {
    std::complex<double> inPhase;
    std::complex<double> turn{1.0, 0.0};  // the phase's turn at the last window taken
    double strength = 0.0;
    ToneLevels::Evidence mark;
    ToneLevels::Evidence space;
    double alone = 0.0;  // each window's evidence combined on its own
    double pause = 0.0;  // of mark all through, each window alone (only for a pause)
  };
  // `levels`: bit j set where window j is mark.
  // Takes window j into the sums of the windows before it, whose levels marks holds.
  void Step(const WindowSet& windows, std::uint16_t levels, int j,
            std::array<bool, kMaxWindows>& marks, Sums& sums) const;
  Sums Sum(const WindowSet& windows, std::uint16_t levels, bool pause,
           std::array<bool, kMaxWindows>& marks) const;
  static double InPhase(const Sums& sums);
  static double BitByBit(const Sums& sums);
  // The states of a tone's level as the likelier of the two rather than their sum.
  static double BitByBitRoughly(const Sums& sums);
  // As BitByBit, or by a small chance each window's tone at its level or faded on its own.
  static double BitByBitMoving(const Sums& sums);
  // The levels of the value whose data bits are each window's stronger tone.
  std::uint16_t HardDecision(const WindowSet& windows) const;
  // Log-likelihoods of one value (or of mark all through): in phase, and bit by bit.
  std::pair<double, double> Likelihoods(const WindowSet& windows, std::uint8_t data, bool pause,
                                        std::array<bool, kMaxWindows>& marks) const;

  CharacterFrame frame_;
  double shiftFrequency_;  // mark less space, radians per sample
  int windows_;
  std::vector<std::uint16_t> levels_;     // of each value's windows, bit j set where j is mark
  std::vector<std::uint16_t> treeOrder_;  // the same, ordered by their windows from the first
  static constexpr std::uint16_t kAllMark = 0xFFFF;
};

}  // namespace stentor
