#include "modem/impulse_blanker.h"

#include <algorithm>
#include <cmath>

namespace stentor {
namespace {

constexpr double kLevelSeconds = 0.5;    // the level followed: the mean square over about this
constexpr double kShortSeconds = 0.001;  // a burst is told by the mean square over about this
constexpr double kTakeUpSeconds = 0.01;  // a level that stayed up is followed this fast
constexpr double kBurstSeconds = 0.01;   // longer than this above the level is no burst
// A sample this many times the recent RMS is a burst: Gaussian noise never gets there, nor
// does a tone (its peak is 1.4 times its RMS).
constexpr double kBurstRatio = 8.0;
constexpr double kNoLevel = 1e-12;  // below this mean square (digital silence) nothing is a burst
// Far beyond full scale (1): no sound device or file of audio holds this, whatever the level.
constexpr float kLargest = 16.0F;

}  // namespace

ImpulseBlanker::ImpulseBlanker(double sampleRate)
    : slowWeight_(1.0 / (kLevelSeconds * sampleRate)),
      fastWeight_(1.0 / (kTakeUpSeconds * sampleRate)),
      shortWeight_(std::min(1.0, 1.0 / (kShortSeconds * sampleRate))),
      longestBurst_(static_cast<int>(kBurstSeconds * sampleRate)),
      slowCount_(1.0 / slowWeight_) {}

void ImpulseBlanker::Process(std::span<float> samples) {
  // The state in locals for the block: the compiler keeps them in registers.
  State state{.level = level_,
              .seen = seen_,
              .recent = recent_,
              .seenWeight = seenWeight_,
              .burst = burst_};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (state.seen == slowCount_) i = TakeSteady(samples, i, state);
    if (i < samples.size()) samples[i] = Take(samples[i], state);
  }
  level_ = state.level;
  recent_ = state.recent;
  seen_ = state.seen;
  seenWeight_ = state.seenWeight;
  burst_ = state.burst;
}

std::size_t ImpulseBlanker::TakeSteady(std::span<const float> samples, std::size_t from,
                                       State& state) const {
  // What Take does with samples of audio that are no burst, once the level is followed at the
  // slow weight, up to the first sample that is anything else: that is left to it, with the
  // state as it was.
  const double weight = std::max(slowWeight_, state.seenWeight);
  const double shortWeight = shortWeight_;
  const float* data = samples.data();
  const std::size_t size = samples.size();
  double level = state.level;
  double recent = state.recent;
  std::size_t i = from;
  for (; i < size; ++i) {
    const float sample = data[i];
    if (!(std::abs(sample) <= kLargest) || !(level > kNoLevel)) break;
    const double power = static_cast<double>(sample) * sample;
    const double next = recent + shortWeight * (power - recent);
    if (next > kBurstRatio * kBurstRatio * level) break;
    recent = next;
    level += weight * (power - level);
  }
  if (i != from) state.burst = 0;
  state.level = level;
  state.recent = recent;
  return i;
}

inline float ImpulseBlanker::Take(float sample, State& state) const {
  if (!std::isfinite(sample) || std::abs(sample) > kLargest) return 0.0F;
  const double power = static_cast<double>(sample) * sample;
  state.recent += shortWeight_ * (power - state.recent);
  const bool high =
      state.level > kNoLevel && state.recent > kBurstRatio * kBurstRatio * state.level;
  if (high && state.burst < longestBurst_) {
    ++state.burst;
    return 0.0F;
  }
  // A level that stayed up is taken up quickly; else the mean square follows slowly, from a
  // plain mean at the start and after digital silence.
  if (state.level <= kNoLevel) state.seen = 0.0;
  const double seen = std::min(state.seen + 1.0, slowCount_);
  if (seen != state.seen) {
    state.seen = seen;
    state.seenWeight = 1.0 / state.seen;
  }
  const double weight = high ? fastWeight_ : std::max(slowWeight_, state.seenWeight);
  state.level += weight * ((high ? state.recent : power) - state.level);
  if (!high) state.burst = 0;
  return sample;
}

}  // namespace stentor
