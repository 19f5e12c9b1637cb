#include "modem/frame_scorer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace stentor {
namespace {

constexpr double kCoherentShare = 0.5;  // the chance given to phase running on

double AddLogs(double a, double b) {
  const double high = std::max(a, b);
  return high + std::log1p(std::exp(std::min(a, b) - high));
}

}  // namespace

// One bit's window: its two sums, each tone's evidence on its own, and the turn of phase
// that a change of level at its start brings.
struct FrameScorer::Window {
  std::complex<double> mark;
  std::complex<double> space;
  ToneLevels::Evidence markEvidence;
  ToneLevels::Evidence spaceEvidence;
  std::complex<double> markToSpace;  // the turn when the level goes from mark to space here
};

FrameScorer::FrameScorer(const CharacterFrame& frame, double markFrequency, double spaceFrequency)
    : frame_(frame),
      shiftFrequency_(markFrequency - spaceFrequency),
      windows_(frame.LeadingBits() + 2) {}

// The windows of one start, filled in.
struct FrameScorer::WindowSet {
  std::array<Window, kMaxWindows> each;
  std::array<std::int64_t, kMaxWindows> ends{};
  double markStrength = 0.0;
  double spaceStrength = 0.0;
};

void FrameScorer::Fill(const EnergyHistory& history, const ToneLevels& levels, double start,
                       double bit, WindowSet& windows) const {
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
    w.markEvidence = levels.EvidenceOf(true, history.Mark(end));
    w.spaceEvidence = levels.EvidenceOf(false, history.Space(end));
    // The bit that this window holds begins at start + (j - 1) bits: a sum there stands at
    // phase (theta - w t), so a change from mark to space turns it by (w_mark - w_space) t.
    const double begins = start + (j - 1) * bit;
    w.markToSpace = std::polar(1.0, -std::fmod(shiftFrequency_ * begins, 2.0 * std::numbers::pi));
  }
}

std::pair<double, double> FrameScorer::Likelihoods(const WindowSet& windows, std::uint8_t data,
                                                   bool pause, bool roughly,
                                                   std::array<bool, kMaxWindows>& marks) const {
  std::complex<double> sum;
  std::complex<double> turn(1.0, 0.0);
  // Bit by bit, each tone at its level all through the character or faded all through: a fade
  // lasts longer than a character, while a burst of noise may look like one in a single bit.
  ToneLevels::Evidence markSum;
  ToneLevels::Evidence spaceSum;
  double pauseSum = 0.0;
  double strength = 0.0;
  for (int j = 0; j < windows_; ++j) {
    const auto slot = static_cast<std::size_t>(j);
    const bool mark = pause || j == 0 || FrameBitIsMark(frame_, data, j - 1);
    if (j > 0 && mark != marks[slot - 1]) {
      turn *= mark ? std::conj(windows.each[slot].markToSpace) : windows.each[slot].markToSpace;
    }
    marks[slot] = mark;
    const Window& w = windows.each[slot];
    sum += (mark ? w.mark : w.space) * turn;
    // A pause may hold a gap in the mark as long as a bit (a jump of phase, a click blanked)
    // with no fade of the mark around it.
    if (pause) pauseSum += ToneLevels::Combine(w.markEvidence);
    ToneLevels::Evidence& tone = mark ? markSum : spaceSum;
    const ToneLevels::Evidence& evidence = mark ? w.markEvidence : w.spaceEvidence;
    tone.steady += evidence.steady;
    tone.faded += evidence.faded;
    strength += mark ? windows.markStrength : windows.spaceStrength;
  }
  double separate = pauseSum;
  if (!pause && roughly) {
    separate = ToneLevels::CombineRoughly(markSum) + ToneLevels::CombineRoughly(spaceSum);
  } else if (!pause) {
    separate = ToneLevels::Combine(markSum) + ToneLevels::Combine(spaceSum);
  }
  return {LogBesselI0(2.0 * std::sqrt(std::norm(sum))) - strength, separate};
}

FrameScorer::Score FrameScorer::Evaluate(const EnergyHistory& history, const ToneLevels& levels,
                                         double start, double bit) const {
  WindowSet windows;
  Fill(history, levels, start, bit, windows);
  const auto mixture = [](std::pair<double, double> likelihoods) {
    return AddLogs(likelihoods.first + std::log(kCoherentShare),
                   likelihoods.second + std::log(1.0 - kCoherentShare));
  };
  Score score;
  score.windows = windows_;
  score.ends = windows.ends;
  std::array<bool, kMaxWindows> marks{};
  score.pause = mixture(Likelihoods(windows, 0, true, false, marks));
  const int values = 1 << frame_.dataBits;
  score.best = -1e300;
  double any = -1e300;
  for (int value = 0; value < values; ++value) {
    const auto data = static_cast<std::uint8_t>(value);
    const double likelihood = mixture(Likelihoods(windows, data, false, false, marks));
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

double FrameScorer::Likeliest(const EnergyHistory& history, const ToneLevels& levels, double start,
                              double bit) const {
  WindowSet windows;
  Fill(history, levels, start, bit, windows);
  std::array<bool, kMaxWindows> marks{};
  const double coherentShare = std::log(kCoherentShare);
  const double separateShare = std::log(1.0 - kCoherentShare);
  double best = -1e300;
  for (int value = 0; value < (1 << frame_.dataBits); ++value) {
    const auto [coherent, separate] =
        Likelihoods(windows, static_cast<std::uint8_t>(value), false, true, marks);
    best = std::max({best, coherent + coherentShare, separate + separateShare});
  }
  return best;
}

}  // namespace stentor
