#include "modem/frame_scorer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>

namespace stentor {
namespace {

constexpr double kCoherentShare = 0.5;  // the chance given to phase running on
// The chance that the level moves within a character, each bit's tone at its level or faded
// on its own (a receiver's AGC pumping, a flat fade faster than a character lasts).
constexpr double kMovingChance = 0.01;
const double kHeldShare = std::log1p(-kMovingChance);
const double kMovingShare = std::log(kMovingChance);
// A bit's tone is taken as faded on its own only where the other tone's filter holds no more
// than one of: the noise (up to this many times its mean), this share of the bit's own tone
// (what a window a little off the bit catches of a tone that moves), or this share of the
// neighbouring windows' energy in that filter (what it catches of the bits beside it).
constexpr double kNoiseTimes = 4.0;
constexpr double kOwnShare = 0.5;
constexpr double kNeighbourShare = 0.18;

double AddLogs(double a, double b) {
  const double high = std::max(a, b);
  return high + std::log1p(std::exp(std::min(a, b) - high));
}

}  // namespace

// One bit's window: its two sums, each tone's evidence on its own (and that combined, for the
// bit alone), and the turn of phase that a change of level at its start brings.
struct FrameScorer::Window {
  std::complex<double> mark;
  std::complex<double> space;
  ToneLevels::Evidence markEvidence;
  ToneLevels::Evidence spaceEvidence;
  double markAlone = 0.0;
  double spaceAlone = 0.0;
  std::complex<double> markToSpace;  // the turn when the level goes from mark to space here
};

FrameScorer::FrameScorer(const CharacterFrame& frame, double markFrequency, double spaceFrequency)
    : frame_(frame),
      shiftFrequency_(markFrequency - spaceFrequency),
      windows_(frame.LeadingBits() + 2) {
  // The level of each window for each value: the mark before, then the character's bits.
  levels_.resize(std::size_t{1} << frame.dataBits);
  for (std::size_t value = 0; value < levels_.size(); ++value) {
    unsigned levels = 1;
    for (int j = 1; j < windows_; ++j) {
      if (FrameBitIsMark(frame, static_cast<std::uint8_t>(value), j - 1)) levels |= 1U << j;
    }
    levels_[value] = static_cast<std::uint16_t>(levels);
  }
  // Ordered by their windows from the first: one after another, they share the most.
  treeOrder_ = levels_;
  std::sort(treeOrder_.begin(), treeOrder_.end(), [](std::uint16_t a, std::uint16_t b) {
    const auto differ = static_cast<unsigned>(a ^ b);
    return differ != 0 && ((a >> std::countr_zero(differ)) & 1U) == 0;
  });
}

// The windows of one start, filled in.
struct FrameScorer::WindowSet {
  std::array<Window, kMaxWindows> each;
  std::array<std::int64_t, kMaxWindows> ends{};
  double markStrength = 0.0;
  double spaceStrength = 0.0;
};

void FrameScorer::Fill(EnergyHistory& history, const ToneLevels& levels, double start, double bit,
                       WindowSet& windows) const {
  const double markGain = levels.Gain(true);
  const double spaceGain = levels.Gain(false);
  windows.markStrength = levels.Strength(true);
  windows.spaceStrength = levels.Strength(false);
  for (int j = 0; j < windows_; ++j) {
    const auto slot = static_cast<std::size_t>(j);
    const std::int64_t end = std::llround(start + j * bit);
    windows.ends[slot] = end;
    Window& w = windows.each[slot];
    w.mark = std::complex<double>(history.MarkSum(end)) * markGain;
    w.space = std::complex<double>(history.SpaceSum(end)) * spaceGain;
    const EnergyHistory::ToneEvidence evidence = history.EvidenceAt(end, levels);
    w.markEvidence = evidence.mark;
    w.spaceEvidence = evidence.space;
    // The bit that this window holds begins at start + (j - 1) bits: a sum there stands at
    // phase (theta - w t), so a change from mark to space turns it by (w_mark - w_space) t.
    const double begins = start + (j - 1) * bit;
    w.markToSpace = std::polar(1.0, -std::fmod(shiftFrequency_ * begins, 2.0 * std::numbers::pi));
  }
}

void FrameScorer::FillAlone(const EnergyHistory& history, const ToneLevels& levels,
                            WindowSet& windows) const {
  // A level that moves takes both tones down and up together, and leaves the other tone's
  // filter with the noise, and with what a window placed a little off the bits (as a fast
  // swing leaves it) catches of its own tone and of the bits beside it. Where that filter
  // holds more, a burst of noise is in the bit: taken as faded on its own, the tone whose
  // filter the burst filled more (or whose noise is the lower) would win the bit alone, and
  // the bit's tone is taken at its level, as a level held through the character takes it.
  std::array<double, kMaxWindows> mark{};
  std::array<double, kMaxWindows> space{};
  for (int j = 0; j < windows_; ++j) {
    const auto slot = static_cast<std::size_t>(j);
    mark[slot] = history.Mark(windows.ends[slot]);
    space[slot] = history.Space(windows.ends[slot]);
  }
  const auto beside = [&](const std::array<double, kMaxWindows>& energy, std::size_t slot) {
    return std::max(slot > 0 ? energy[slot - 1] : 0.0,
                    slot + 1 < static_cast<std::size_t>(windows_) ? energy[slot + 1] : 0.0);
  };
  const auto alone = [](const ToneLevels::Evidence& evidence, double other, double noise,
                        double own, double besideOther) {
    const bool burst =
        other > std::max({kNoiseTimes * noise, kOwnShare * own, kNeighbourShare * besideOther});
    return burst ? evidence.steady : ToneLevels::Combine(evidence);
  };
  // The mark before and the stop bit hold mark in every value, as in a pause on mark (which is
  // taken bit by bit as it was): there they tell no value from another, only from a pause.
  const auto last = static_cast<std::size_t>(windows_ - 1);
  windows.each[0].markAlone = ToneLevels::Combine(windows.each[0].markEvidence);
  windows.each[last].markAlone = ToneLevels::Combine(windows.each[last].markEvidence);
  for (int j = 1; j + 1 < windows_; ++j) {
    const auto slot = static_cast<std::size_t>(j);
    Window& w = windows.each[slot];
    w.markAlone = alone(w.markEvidence, space[slot], levels.NoiseEnergy(false), mark[slot],
                        beside(space, slot));
    w.spaceAlone = alone(w.spaceEvidence, mark[slot], levels.NoiseEnergy(true), space[slot],
                         beside(mark, slot));
  }
}

void FrameScorer::Step(const WindowSet& windows, std::uint16_t levels, int j,
                       std::array<bool, kMaxWindows>& marks, Sums& sums) const {
  const auto slot = static_cast<std::size_t>(j);
  const bool mark = ((levels >> j) & 1U) != 0;
  if (j > 0 && mark != marks[slot - 1]) {
    sums.turn *= mark ? std::conj(windows.each[slot].markToSpace) : windows.each[slot].markToSpace;
  }
  marks[slot] = mark;
  const Window& w = windows.each[slot];
  sums.inPhase += (mark ? w.mark : w.space) * sums.turn;
  ToneLevels::Evidence& tone = mark ? sums.mark : sums.space;
  const ToneLevels::Evidence& evidence = mark ? w.markEvidence : w.spaceEvidence;
  tone.steady += evidence.steady;
  tone.faded += evidence.faded;
  sums.alone += mark ? w.markAlone : w.spaceAlone;
  sums.strength += mark ? windows.markStrength : windows.spaceStrength;
}

FrameScorer::Sums FrameScorer::Sum(const WindowSet& windows, std::uint16_t levels, bool pause,
                                   std::array<bool, kMaxWindows>& marks) const {
  Sums sums;
  for (int j = 0; j < windows_; ++j) {
    Step(windows, levels, j, marks, sums);
    // A pause may hold a gap in the mark as long as a bit (a jump of phase, a click blanked)
    // with no fade of the mark around it.
    if (pause)
      sums.pause += ToneLevels::Combine(windows.each[static_cast<std::size_t>(j)].markEvidence);
  }
  return sums;
}

double FrameScorer::InPhase(const Sums& sums) {
  return LogBesselI0(2.0 * std::sqrt(std::norm(sums.inPhase))) - sums.strength;
}

double FrameScorer::BitByBit(const Sums& sums) {
  return ToneLevels::Combine(sums.mark) + ToneLevels::Combine(sums.space);
}

double FrameScorer::BitByBitRoughly(const Sums& sums) {
  return ToneLevels::CombineRoughly(sums.mark) + ToneLevels::CombineRoughly(sums.space);
}

double FrameScorer::BitByBitMoving(const Sums& sums) {
  return AddLogs(BitByBit(sums) + kHeldShare, sums.alone + kMovingShare);
}

std::pair<double, double> FrameScorer::Likelihoods(const WindowSet& windows, std::uint8_t data,
                                                   bool pause,
                                                   std::array<bool, kMaxWindows>& marks) const {
  // Bit by bit, each tone at its level all through the character or faded all through (a fade
  // lasts longer than a character, while a burst of noise may look like one in a single bit),
  // or by a small chance the level moving within the character, each bit's tone at its level
  // or faded on its own (a receiver's AGC pumping, a flat fade faster than a character lasts):
  // taken as held all through, a bit whose tone fell far below its level read as the other
  // tone, faded, and LTRS lost to a pause on mark (which is taken bit by bit).
  const Sums sums = Sum(windows, pause ? kAllMark : levels_[data], pause, marks);
  return {InPhase(sums), pause ? sums.pause : BitByBitMoving(sums)};
}

FrameScorer::Score FrameScorer::Evaluate(EnergyHistory& history, const ToneLevels& levels,
                                         double start, double bit) const {
  WindowSet windows;
  Fill(history, levels, start, bit, windows);
  FillAlone(history, levels, windows);
  const auto mixture = [](std::pair<double, double> likelihoods) {
    return AddLogs(likelihoods.first + std::log(kCoherentShare),
                   likelihoods.second + std::log(1.0 - kCoherentShare));
  };
  Score score;
  score.windows = windows_;
  score.ends = windows.ends;
  std::array<bool, kMaxWindows> marks{};
  score.pause = mixture(Likelihoods(windows, 0, true, marks));
  const int values = 1 << frame_.dataBits;
  score.best = -1e300;
  double any = -1e300;
  for (int value = 0; value < values; ++value) {
    const auto data = static_cast<std::uint8_t>(value);
    const double likelihood = mixture(Likelihoods(windows, data, false, marks));
    any = AddLogs(any, likelihood);
    if (likelihood > score.best) {
      score.best = likelihood;
      score.data = data;
      score.marks = marks;
    }
  }
  score.any = any - std::log(static_cast<double>(values));
  return score;
}

double FrameScorer::Likeliest(EnergyHistory& history, const ToneLevels& levels, double start,
                              double bit) const {
  WindowSet windows;
  Fill(history, levels, start, bit, windows);
  std::array<bool, kMaxWindows> marks{};
  const double coherentShare = std::log(kCoherentShare);
  const double separateShare = std::log(1.0 - kCoherentShare);
  // Starts are placed with each tone's level held through the character: free to move from
  // bit to bit, it fits a start placed in the mark between characters about as well, and the
  // starts after an idle on mark were placed wrong.
  // Only the greatest counts, and the log-likelihood in phase is bounded above by what its sum
  // gives without a logarithm (log I0(x) <= x): where the bound stays at or below the best so
  // far, it cannot be the best, and its logarithm is left out. The likeliest value bit by bit
  // goes first, so that the best is high from the start; the greatest of a set does not depend
  // on the order it is taken in.
  double best = -1e300;
  const auto take = [&](const Sums& sums) {
    const double inPhaseBound = 2.0 * std::sqrt(std::norm(sums.inPhase)) - sums.strength;
    if (inPhaseBound + coherentShare > best) best = std::max(best, InPhase(sums) + coherentShare);
    best = std::max(best, BitByBitRoughly(sums) + separateShare);
  };
  const std::uint16_t first = HardDecision(windows);
  take(Sum(windows, first, false, marks));
  // The rest in an order where each shares its first windows with the one before as far as can
  // be: the sums up to there are the same, worked out once (marks keeps their levels).
  std::array<Sums, kMaxWindows + 1> partial;  // before each window
  std::optional<std::uint16_t> previous;
  for (const std::uint16_t value : treeOrder_) {
    if (value == first) continue;
    const int shared = previous ? std::countr_zero(static_cast<unsigned>(value ^ *previous)) : 0;
    for (int j = shared; j < windows_; ++j) {
      const auto slot = static_cast<std::size_t>(j);
      partial[slot + 1] = partial[slot];
      Step(windows, value, j, marks, partial[slot + 1]);
    }
    take(partial[static_cast<std::size_t>(windows_)]);
    previous = value;
  }
  return best;
}

std::uint16_t FrameScorer::HardDecision(const WindowSet& windows) const {
  // Each data bit as its window's stronger tone (the data bits' windows follow the start bit's).
  unsigned data = 0;
  for (int bit = 0; bit < frame_.dataBits; ++bit) {
    const Window& w = windows.each[static_cast<std::size_t>(bit + 2)];
    if (std::norm(w.mark) >= std::norm(w.space)) data |= 1U << bit;
  }
  return levels_[data];
}

}  // namespace stentor
