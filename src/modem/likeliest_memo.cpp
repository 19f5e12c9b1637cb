#include "modem/likeliest_memo.h"

#include <bit>
#include <cmath>

namespace stentor {
namespace {

constexpr std::size_t kKeptBits = 12;
// Samples held either side of a character's windows before its score is kept: the scorer
// reads the window that ends at each bit's end.
constexpr std::int64_t kMargin = 2;

std::size_t SlotOf(double start, double bit) {
  const std::uint64_t key = std::bit_cast<std::uint64_t>(start) * 0x9E3779B97F4A7C15ULL ^
                            std::bit_cast<std::uint64_t>(bit) * 0xC2B2AE3D27D4EB4FULL;
  return static_cast<std::size_t>(key >> (64 - kKeptBits));
}

}  // namespace

LikeliestMemo::LikeliestMemo() : kept_(std::size_t{1} << kKeptBits) {}

double LikeliestMemo::Likeliest(const FrameScorer& scorer, EnergyHistory& history,
                                const ToneLevels& levels, double start, double bit) {
  const std::int64_t first = std::llround(start) - kMargin;
  const std::int64_t last =
      std::llround(start + static_cast<double>(scorer.Windows()) * bit) + kMargin;
  const bool held = history.Holds(first) && history.Holds(last);
  Kept& kept = kept_[SlotOf(start, bit)];
  if (held && kept.start == start && kept.bit == bit && kept.levels == &levels &&
      kept.version == levels.Version() && kept.changes == history.Changes()) {
    return kept.score;
  }
  const double score = scorer.Likeliest(history, levels, start, bit);
  if (held) {
    kept = {.start = start,
            .bit = bit,
            .score = score,
            .levels = &levels,
            .version = levels.Version(),
            .changes = history.Changes()};
  }
  return score;
}

}  // namespace stentor
