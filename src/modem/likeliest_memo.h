#pragma once

#include <cstdint>
#include <vector>

#include "modem/energy_history.h"
#include "modem/frame_scorer.h"
#include "modem/tone_levels.h"

namespace stentor {

// The frame scorer's likeliest score of a start, kept: a hunt weighs the same starts again and
// again (each at several stop lengths, the next position's window over nearly the same
// samples, a run's later characters as another candidate's first). A score is kept only where
// the history held every window of the character when it was worked out, and given back only
// for the same start and bit length, levels and history (no sample replaced since, the
// character still held): the very value the scorer would work out again.
class LikeliestMemo {
 public:
  LikeliestMemo();

  double Likeliest(const FrameScorer& scorer, EnergyHistory& history, const ToneLevels& levels,
                   double start, double bit);

 private:
  struct Kept {
    double start = -1.0;
    double bit = 0.0;
    double score = 0.0;
    const ToneLevels* levels = nullptr;
    std::uint32_t version = 0;
    std::uint32_t changes = 0;
  };
  std::vector<Kept> kept_;
};

}  // namespace stentor
