/*
 * Puts two direct-mapped tables, one for each kind of score, in front of the frame scorer. A
 * request whose character the history does not hold at both ends goes straight to the scorer and
 * leaves the tables alone. Otherwise start and bit length pick a slot, whose full key decides
 * between its kept value and a fresh one written over it.
 */
#include "modem/start_scores.h"

#include <bit>
#include <cmath>

namespace stentor {
namespace {

constexpr std::size_t kLikeliestBits = 12;
constexpr std::size_t kEvaluatedBits = 8;
// Samples held either side of a character's windows before its score is kept: the scorer
// reads the window that ends at each bit's end.
constexpr std::int64_t kMargin = 2;

std::size_t SlotOf(double start, double bit, std::size_t bits) {
  const std::uint64_t key = std::bit_cast<std::uint64_t>(start) * 0x9E3779B97F4A7C15ULL ^
                            std::bit_cast<std::uint64_t>(bit) * 0xC2B2AE3D27D4EB4FULL;
  // The top bits index the table: 12 of them give 0 to 4095, matching its size. Two starts sharing
  // a slot merely evict each other, since the whole key is compared.
  return static_cast<std::size_t>(key >> (64 - bits));
}

}  // namespace

StartScores::StartScores()
    : likeliest_(std::size_t{1} << kLikeliestBits), evaluated_(std::size_t{1} << kEvaluatedBits) {}

bool StartScores::Held(const FrameScorer& scorer, const EnergyHistory& history, double start,
                       double bit) {
  // With start 1000.4, bit 10 and 8 windows, samples 998 and 1082 are asked for.
  const std::int64_t first = std::llround(start) - kMargin;
  const std::int64_t last =
      std::llround(start + static_cast<double>(scorer.Windows()) * bit) + kMargin;
  return history.Holds(first) && history.Holds(last);
}

StartScores::Key StartScores::KeyOf(const EnergyHistory& history, const ToneLevels& levels,
                                    double start, double bit) {
  return {.start = start,
          .bit = bit,
          .levels = &levels,
          .version = levels.Version(),
          .changes = history.Changes()};
}

double StartScores::Likeliest(const FrameScorer& scorer, EnergyHistory& history,
                              const ToneLevels& levels, double start, double bit) {
  if (!Held(scorer, history, start, bit)) return scorer.Likeliest(history, levels, start, bit);
  const Key key = KeyOf(history, levels, start, bit);
  Kept<double>& kept = likeliest_[SlotOf(start, bit, kLikeliestBits)];
  // An unused slot's key has null levels, which no real key has, so its first use works the score
  // out.
  if (kept.key != key) kept = {.key = key, .value = scorer.Likeliest(history, levels, start, bit)};
  return kept.value;
}

FrameScorer::Score StartScores::Evaluate(const FrameScorer& scorer, EnergyHistory& history,
                                         const ToneLevels& levels, double start, double bit) {
  if (!Held(scorer, history, start, bit)) return scorer.Evaluate(history, levels, start, bit);
  const Key key = KeyOf(history, levels, start, bit);
  Kept<FrameScorer::Score>& kept = evaluated_[SlotOf(start, bit, kEvaluatedBits)];
  if (kept.key != key) kept = {.key = key, .value = scorer.Evaluate(history, levels, start, bit)};
  return kept.value;
}

}  // namespace stentor
