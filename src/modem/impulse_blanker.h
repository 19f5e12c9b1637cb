#pragma once

#include <span>

namespace stentor {

// Takes out what no radio's audio carries before the demodulator sees it: a sample that is
// not a number (NaN, infinity) or far beyond full scale becomes 0, and so does a short burst
// far above the level of the recent audio (static crashes, clicks), as a noise blanker does.
// A level that stays up longer than a burst is a new signal, and is taken up.
class ImpulseBlanker {
 public:
  explicit ImpulseBlanker(double sampleRate);

  void Process(std::span<float> samples);

 private:
  // What changes from sample to sample (the two levels apart, so that the compiler keeps each
  // in a register of its own rather than the two in one).
  struct State {
    double level;
    double seen;
    double recent;
    double seenWeight;
    int burst;
  };
  float Take(float sample, State& state) const;
  // The same for the usual samples from `from` on, in fewer steps, up to one that needs Take:
  // its place (the end when there is none).
  std::size_t TakeSteady(std::span<const float> samples, std::size_t from, State& state) const;

  double slowWeight_;    // of a sample in the level followed
  double fastWeight_;    // while a level that stayed up is taken up
  double shortWeight_;   // of a sample in the short mean square that tells a burst
  int longestBurst_;     // samples
  double level_ = 0.0;   // the mean square of the recent audio
  double recent_ = 0.0;  // and of the last millisecond or so
  double seen_ = 0.0;    // samples taken into it, up to where the slow weight holds
  int burst_ = 0;        // samples blanked in a row

  // Reciprocals worked out once, or when what they are of changes.
  double slowCount_;         // of the slow weight: the samples it holds
  double seenWeight_ = 0.0;  // of seen_
};

}  // namespace stentor
