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
  for (float& sample : samples) sample = Take(sample);
}

float ImpulseBlanker::Take(float sample) {
  if (!std::isfinite(sample) || std::abs(sample) > kLargest) return 0.0F;
  const double power = static_cast<double>(sample) * sample;
  recent_ += shortWeight_ * (power - recent_);
  const bool high = level_ > kNoLevel && recent_ > kBurstRatio * kBurstRatio * level_;
  if (high && burst_ < longestBurst_) {
    ++burst_;
    return 0.0F;
  }
  // A level that stayed up is taken up quickly; else the mean square follows slowly, from a
  // plain mean at the start and after digital silence.
  if (level_ <= kNoLevel) seen_ = 0.0;
  const double seen = std::min(seen_ + 1.0, slowCount_);
  if (seen != seen_) {
    seen_ = seen;
    seenWeight_ = 1.0 / seen_;
  }
  const double weight = high ? fastWeight_ : std::max(slowWeight_, seenWeight_);
  level_ += weight * ((high ? recent_ : power) - level_);
  if (!high) burst_ = 0;
  return sample;
}

}  // namespace stentor
