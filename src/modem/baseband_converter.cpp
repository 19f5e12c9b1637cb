#include "modem/baseband_converter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "modem/lowpass_design.h"

namespace stentor {
namespace {

constexpr std::uint32_t kNormaliseEvery = 4096;

int DecimationFor(double inputRate, double minimumRate) {
  return std::max(1, static_cast<int>(std::floor(inputRate / minimumRate)));
}

}  // namespace

BasebandConverter::BasebandConverter(double inputRate, double centre, double passEdge,
                                     double minimumRate)
    : inputRate_(inputRate), decimation_(DecimationFor(inputRate, minimumRate)) {
  // Whatever folds into the band kept lies at least the output rate less the band away.
  const double stopEdge = std::max(OutputRate() - passEdge, passEdge * 1.5);
  filter_ = DesignLowpass(inputRate, passEdge, stopEdge);
  delay_.assign(2 * filter_.size(), {});
  const double angle = -2.0 * std::numbers::pi * centre / inputRate;
  step_ = {std::cos(angle), std::sin(angle)};
}

void BasebandConverter::Convert(std::span<const float> input,
                                std::vector<std::complex<float>>& output) {
  const std::size_t taps = filter_.size();
  for (const float sample : input) {
    const std::complex<float> mixed(oscillator_ * static_cast<double>(sample));
    oscillator_ *= step_;
    if (++sinceNormalised_ == kNormaliseEvery) {
      oscillator_ /= std::abs(oscillator_);
      sinceNormalised_ = 0;
    }
    delay_[position_] = mixed;
    delay_[position_ + taps] = mixed;
    position_ = position_ + 1 == taps ? 0 : position_ + 1;
    if (++phase_ < decimation_) continue;
    phase_ = 0;
    // delay_[position_ .. position_ + taps) holds the newest `taps` samples, oldest first.
    std::complex<float> sum{};
    const std::complex<float>* window = &delay_[position_];
    for (std::size_t k = 0; k < taps; ++k) sum += window[k] * filter_[k];
    output.push_back(sum);
  }
}

}  // namespace stentor
