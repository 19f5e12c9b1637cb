#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include "modem/tone_levels.h"

namespace stentor {

// The recent outputs of the two bit filters, one pair per baseband sample, numbered from the
// first sample on; each with its mark-over-space ratio, kept until the tone levels change.
class EnergyHistory {
 public:
  // Holds at least `capacity` samples (a power of two, so that a sample's place is a mask away).
  explicit EnergyHistory(std::size_t capacity);

  void Push(std::complex<float> mark, std::complex<float> space);
  // Replaces a sample's sums (the filters run again on the same samples).
  void Replace(std::int64_t index, std::complex<float> mark, std::complex<float> space);
  // The newest sample's number, -1 before the first.
  std::int64_t Newest() const { return next_ - 1; }
  bool Holds(std::int64_t index) const;
  // Bumped whenever a sample held is replaced, so that what was worked out from it can be
  // worked out again.
  std::uint32_t Changes() const { return changes_; }

  // The bit filters' sums for the window that ends at the sample (0 outside the history).
  std::complex<float> MarkSum(std::int64_t index) const { return At(index).mark; }
  std::complex<float> SpaceSum(std::int64_t index) const { return At(index).space; }
  float Mark(std::int64_t index) const { return std::norm(At(index).mark); }
  float Space(std::int64_t index) const { return std::norm(At(index).space); }
  // The log-likelihood ratio of mark for the bit window that ends at the sample.
  double Llr(std::int64_t index, const ToneLevels& levels);
  // Each tone's evidence for the bit window that ends at the sample (ToneLevels::EvidenceOf
  // its energy), kept for the samples looked at lately until the levels change.
  struct ToneEvidence {
    ToneLevels::Evidence mark;
    ToneLevels::Evidence space;
  };
  ToneEvidence EvidenceAt(std::int64_t index, const ToneLevels& levels);

 private:
  struct Entry {
    std::complex<float> mark;
    std::complex<float> space;
    double llr = 0.0;
    std::uint32_t version = 0;
    bool known = false;
  };
  const Entry& At(std::int64_t index) const;
  void ForgetEvidence(std::int64_t index);

  struct KeptEvidence {
    std::int64_t index = -1;
    const ToneLevels* levels = nullptr;
    std::uint32_t version = 0;
    ToneEvidence evidence;
  };

  std::vector<Entry> entries_;
  std::vector<KeptEvidence> evidence_;  // the sample's at index % size
  std::size_t entryMask_;
  std::int64_t next_ = 0;
  std::uint32_t changes_ = 0;
};

// What each tone held in a character begun at `start` (its bits `bit` samples long): the mean
// energy of its first `windows` bit windows where the tone was the stronger of the two, -1
// where it was in none.
struct ToneEnergies {
  double mark = -1.0;
  double space = -1.0;
};
ToneEnergies TonesOfCharacter(const EnergyHistory& history, double start, double bit, int windows);

}  // namespace stentor
