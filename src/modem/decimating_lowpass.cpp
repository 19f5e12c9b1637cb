#include "modem/decimating_lowpass.h"

#include "modem/four_floats.h"
#include "modem/lowpass_design.h"

namespace stentor {

DecimatingLowpass::DecimatingLowpass(double inputRate, int factor, double passEdge, double stopEdge)
    : factor_(factor) {
  if (factor_ > 1) filter_ = DesignLowpass(inputRate, passEdge, stopEdge);
  held_.assign(filter_.empty() ? 0 : filter_.size() - 1, 0.0F);
}

void DecimatingLowpass::Process(std::span<const float> input, std::vector<float>& output) {
  if (factor_ <= 1) {
    output.insert(output.end(), input.begin(), input.end());
    return;
  }
  const std::size_t taps = filter_.size();
  const std::size_t history = taps - 1;
  held_.insert(held_.end(), input.begin(), input.end());
  const auto factor = static_cast<std::size_t>(factor_);
  const auto phase = static_cast<std::size_t>(phase_);
  const std::size_t from = output.size();
  output.resize(from + (phase + input.size()) / factor);
  float* out = output.data() + from;
  const float* weights = filter_.data();
  // The first sample kept is the one that completes the factor begun in the last block.
  for (std::size_t i = factor - 1 - phase; i < input.size(); i += factor) {
    // The newest `taps` samples up to this one, oldest first, four taps at a time side by
    // side (the compiler's vectors: one instruction for the four).
    const float* window = held_.data() + i;
    FourFloats sums{};
    std::size_t k = 0;
    for (; k + 4 <= taps; k += 4) sums += LoadFour(window + k) * LoadFour(weights + k);
    float tail = 0.0F;
    for (; k < taps; ++k) tail += window[k] * weights[k];
    *out++ = ((sums[0] + sums[1]) + (sums[2] + sums[3])) + tail;
  }
  phase_ = static_cast<int>((static_cast<std::size_t>(phase_) + input.size()) % factor);
  held_.erase(held_.begin(), held_.end() - static_cast<std::ptrdiff_t>(history));
}

}  // namespace stentor
