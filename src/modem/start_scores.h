#pragma once

#include <cstdint>
#include <vector>

#include "modem/energy_history.h"
#include "modem/frame_scorer.h"
#include "modem/tone_levels.h"

namespace stentor {

// The frame scorer's scores of starts, kept: the character sync weighs the same starts again
// and again (a hunt each at several stop lengths, the next position's window over nearly the
// same samples, a run's later characters as another candidate's first; a line idling on mark
// each sample's best start, mostly the same one). A score is kept only where the history held
// every window of the character when it was worked out, and given back only for the same
// start and bit length, levels and history (no sample replaced since, the character still
// held): the very value the scorer would work out again.
class StartScores {
 public:
  StartScores();

  double Likeliest(const FrameScorer& scorer, EnergyHistory& history, const ToneLevels& levels,
                   double start, double bit);
  FrameScorer::Score Evaluate(const FrameScorer& scorer, EnergyHistory& history,
                              const ToneLevels& levels, double start, double bit);

 private:
  // What a score was worked out from.
  struct Key {
    double start = -1.0;
    double bit = 0.0;
    const ToneLevels* levels = nullptr;
    std::uint32_t version = 0;
    std::uint32_t changes = 0;
    bool operator==(const Key&) const = default;
  };
  template <typename Value>
  struct Kept {
    Key key;
    Value value{};
  };
  // Whether the history holds every window of a character there, a little either side.
  static bool Held(const FrameScorer& scorer, const EnergyHistory& history, double start,
                   double bit);
  static Key KeyOf(const EnergyHistory& history, const ToneLevels& levels, double start,
                   double bit);

  std::vector<Kept<double>> likeliest_;
  std::vector<Kept<FrameScorer::Score>> evaluated_;
};

}  // namespace stentor
