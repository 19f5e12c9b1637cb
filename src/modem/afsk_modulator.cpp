#include "modem/afsk_modulator.h"

#include <cmath>
#include <numbers>

namespace stentor {

AfskModulator::AfskModulator(double sampleRate, AfskTones tones, double level)
    : sampleRate_(sampleRate), tones_(tones), level_(level) {}

double AfskModulator::NextFrequency(bool keyed) {
  if (queue_.empty()) return keyed ? tones_.mark : 0.0;
  const bool mark = FrameBitIsMark(frame_, queue_.front(), static_cast<int>(bitTime_));
  bitTime_ += frame_.baud / sampleRate_;
  if (bitTime_ >= frame_.LengthInBits()) {
    // The next character starts where this one ended, to the fraction of a sample.
    bitTime_ -= frame_.LengthInBits();
    queue_.pop_front();
    if (queue_.empty()) bitTime_ = 0.0;
  }
  return mark ? tones_.mark : tones_.space;
}

void AfskModulator::Generate(std::span<float> out, bool keyed) {
  for (float& sample : out) {
    const double frequency = NextFrequency(keyed);
    if (frequency == 0.0) {
      sample = 0.0F;
      continue;
    }
    sample = static_cast<float>(level_ * std::sin(2.0 * std::numbers::pi * phase_));
    phase_ += frequency / sampleRate_;
    phase_ -= std::floor(phase_);
  }
}

}  // namespace stentor
