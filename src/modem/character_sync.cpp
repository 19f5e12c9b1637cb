#include "modem/character_sync.h"

#include <algorithm>
#include <cmath>

namespace stentor {
namespace {

// Log odds, for a slot where a character should follow the last one, that it does.
constexpr double kFollowOdds = 3.0;
// Log odds against a character starting at a given sample of a pause on mark.
constexpr double kHuntOdds = 5.0;
constexpr double kSearchBits = 0.25;  // looked at either side of the expected start
constexpr double kHuntBackBits = 0.25;
constexpr int kHuntRun = 3;
constexpr double kFineStep = 0.25;  // samples, in the last refinement of a start
// A character's own timing counts for at most this much (in bits): one with few level changes
// places itself poorly, and a run of characters keeps its timing.
constexpr double kErrorClampBits = 0.08;
constexpr double kTimingGain = 0.25;
constexpr double kPeriodGain = 0.01;
constexpr double kPeriodRange = 0.02;

}  // namespace

// The history and levels of one call to Next.
struct CharacterSync::Look {
  EnergyHistory& History;
  const ToneLevels& Levels;
  const Gate& Limits;

  double Llr(std::int64_t index) { return History.Llr(index, Levels); }
};

CharacterSync::CharacterSync(const CharacterFrame& frame, double samplesPerBit,
                             double markFrequency, double spaceFrequency)
    : frame_(frame),
      scorer_(frame, samplesPerBit, markFrequency, spaceFrequency),
      bit_(samplesPerBit),
      period_(frame.LengthInBits() * samplesPerBit),
      nominalPeriod_(period_) {}

void CharacterSync::Restart(std::int64_t from) {
  locked_ = false;
  huntFrom_ = from;
}

std::int64_t CharacterSync::Position() const {
  return locked_ ? static_cast<std::int64_t>(std::floor(expected_ - kSearchBits * bit_))
                 : huntFrom_;
}

std::int64_t CharacterSync::LastNeeded(double start) const {
  return std::llround(start + (scorer_.Windows() - 1) * bit_) + 2;
}

std::optional<FoundCharacter> CharacterSync::Next(EnergyHistory& history, const ToneLevels& levels,
                                                  const Gate& gate) {
  Look look{history, levels, gate};
  if (locked_) {
    if (auto found = NextLocked(look)) return found;
    if (locked_) return std::nullopt;
  }
  return NextHunting(look);
}

std::optional<FoundCharacter> CharacterSync::NextLocked(Look& look) {
  const auto from = static_cast<std::int64_t>(std::ceil(expected_ - kSearchBits * bit_));
  const auto to = static_cast<std::int64_t>(std::floor(expected_ + kSearchBits * bit_));
  if (from > look.Limits.Limit || LastNeeded(static_cast<double>(to)) > look.History.Newest()) {
    return std::nullopt;
  }
  const double start = Best(look, from, to, 1);
  const FrameScorer::Score found = scorer_.Evaluate(look.History, look.Levels, start);
  if (kFollowOdds + found.Any - found.Pause <= 0.0 || !Energetic(look, found)) {
    Restart(from);
    return std::nullopt;
  }
  Follow(start);
  FoundCharacter decided{
      .Byte = 0, .Start = timing_, .Frame = scorer_.Evaluate(look.History, look.Levels, timing_)};
  decided.Byte = decided.Frame.Data;
  if (!decided.Frame.Marks[static_cast<std::size_t>(decided.Frame.Windows - 1)]) {
    Restart(decided.Frame.Ends[1]);
  }
  return decided;
}

std::optional<FoundCharacter> CharacterSync::NextHunting(Look& look) {
  const auto back = static_cast<std::int64_t>(std::floor(kHuntBackBits * bit_));
  const auto ahead = static_cast<std::int64_t>(std::ceil(nominalPeriod_));
  const auto skip = static_cast<std::int64_t>(std::ceil(bit_));
  while (huntFrom_ <= look.Limits.Limit) {
    const double last = static_cast<double>(huntFrom_ + ahead) + (kHuntRun - 1) * nominalPeriod_;
    if (LastNeeded(last) > look.History.Newest()) break;
    // A window that holds a space, begun by the start bit of a character at huntFrom_.
    if (look.Llr(std::llround(static_cast<double>(huntFrom_) + bit_)) >= 0.0) {
      ++huntFrom_;
      continue;
    }
    const double start = Best(look, huntFrom_ - back, huntFrom_ + ahead, kHuntRun);
    const FrameScorer::Score found = scorer_.Evaluate(look.History, look.Levels, start);
    const bool stopIsMark = found.Marks[static_cast<std::size_t>(found.Windows - 1)];
    if (found.Any - found.Pause <= kHuntOdds || !stopIsMark || !Energetic(look, found)) {
      huntFrom_ += skip;
      continue;
    }
    locked_ = true;
    timing_ = start;
    period_ = nominalPeriod_;
    expected_ = start + period_;
    return FoundCharacter{.Byte = found.Data, .Start = start, .Frame = found};
  }
  return std::nullopt;
}

double CharacterSync::RoughScore(Look& look, std::int64_t start, int run) const {
  double total = 0.0;
  for (int k = 0; k < run; ++k) {
    const double t = static_cast<double>(start) + k * nominalPeriod_;
    total += look.Llr(std::llround(t)) / 2.0 - look.Llr(std::llround(t + bit_)) / 2.0;
    for (int j = 2; j < scorer_.Windows() - 1; ++j) {
      total += std::abs(look.Llr(std::llround(t + j * bit_))) / 2.0;
    }
    total += look.Llr(std::llround(t + (scorer_.Windows() - 1) * bit_)) / 2.0;
  }
  return total;
}

double CharacterSync::FineScore(Look& look, double start, int run) const {
  double total = 0.0;
  for (int k = 0; k < run; ++k) {
    total += scorer_.Likeliest(look.History, look.Levels, start + k * nominalPeriod_);
  }
  return total;
}

double CharacterSync::Refine(Look& look, double around, double reach, int run) const {
  // Halving steps: in phase, the sums are sharp in time, so the start is placed to a fraction
  // of a sample.
  double best = around;
  double bestScore = FineScore(look, best, run);
  for (double step = reach; step >= kFineStep; step /= 2.0) {
    const double centre = best;
    for (const double t : {centre - step, centre + step}) {
      const double s = FineScore(look, t, run);
      if (s > bestScore) {
        bestScore = s;
        best = t;
      }
    }
  }
  return best;
}

double CharacterSync::Best(Look& look, std::int64_t from, std::int64_t to, int run) const {
  // The few best starts bit by bit, each then refined in phase.
  constexpr int kCandidates = 3;
  std::array<std::pair<double, std::int64_t>, kCandidates> top;
  top.fill({-1e300, from});
  const auto apart = static_cast<std::int64_t>(bit_ / 4.0);
  for (std::int64_t t = from; t <= to; ++t) {
    const double s = RoughScore(look, t, run);
    auto near = std::find_if(top.begin(), top.end(),
                             [&](const auto& c) { return std::abs(c.second - t) <= apart; });
    if (near == top.end()) near = std::min_element(top.begin(), top.end());
    if (s > near->first) *near = {s, t};
  }
  double best = static_cast<double>(from);
  double bestScore = -1e300;
  for (const auto& [rough, t] : top) {
    if (rough <= -1e300) continue;
    const double refined = Refine(look, static_cast<double>(t), 2.0, run);
    const double s = FineScore(look, refined, run);
    if (s > bestScore) {
      bestScore = s;
      best = refined;
    }
  }
  return best;
}

bool CharacterSync::Energetic(Look& look, const FrameScorer::Score& score) const {
  // The start bit and the marks either side of it carry a tone, and the character's windows
  // clearly more than noise alone.
  const auto energy = [&](int window) {
    const std::int64_t end = score.Ends[static_cast<std::size_t>(window)];
    return static_cast<double>(look.History.Mark(end)) + look.History.Space(end);
  };
  const double minimum = look.Limits.MinimumEnergy;
  const int stop = score.Windows - 1;
  if (energy(0) + energy(1) < 2.0 * minimum || energy(1) + energy(stop) < 2.0 * minimum) {
    return false;
  }
  // On average, leaving out the strongest window: one window that holds the end of a tone
  // cannot carry the noise after it.
  double total = 0.0;
  double strongest = 0.0;
  for (int window = 0; window < score.Windows; ++window) {
    total += energy(window);
    strongest = std::max(strongest, energy(window));
  }
  return total - strongest >= minimum * (score.Windows - 1);
}

void CharacterSync::Follow(double found) {
  const double limit = kErrorClampBits * bit_;
  const double error = std::clamp(found - expected_, -limit, limit);
  timing_ = expected_ + kTimingGain * error;
  period_ = std::clamp(period_ + kPeriodGain * error, nominalPeriod_ * (1.0 - kPeriodRange),
                       nominalPeriod_ * (1.0 + kPeriodRange));
  expected_ = timing_ + period_;
}

}  // namespace stentor
