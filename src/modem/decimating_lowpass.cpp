#include "modem/decimating_lowpass.h"

#include "modem/four_floats.h"
#include "modem/lowpass_design.h"

namespace stentor {
namespace {

float Total(FourFloats sums, float tail) {
  return ((sums[0] + sums[1]) + (sums[2] + sums[3])) + tail;
}

}  // namespace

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
  // The first sample kept is the one that completes the factor begun in the last block. Each
  // kept sample's sum is over the newest `taps` samples up to it, oldest first, four taps at a
  // time side by side (the compiler's vectors: one instruction for the four); four sums go
  // along together, sharing the weights' loads.
  const std::size_t first = factor - 1 - phase;
  const std::size_t count = (phase + input.size()) / factor;
  std::size_t n = 0;
  for (; n + 4 <= count; n += 4) {
    const float* a = held_.data() + first + n * factor;
    const float* b = a + factor;
    const float* c = b + factor;
    const float* d = c + factor;
    FourFloats sa{};
    FourFloats sb{};
    FourFloats sc{};
    FourFloats sd{};
    std::size_t k = 0;
    for (; k + 4 <= taps; k += 4) {
      const FourFloats w = LoadFour(weights + k);
      sa += LoadFour(a + k) * w;
      sb += LoadFour(b + k) * w;
      sc += LoadFour(c + k) * w;
      sd += LoadFour(d + k) * w;
    }
    float ta = 0.0F;
    float tb = 0.0F;
    float tc = 0.0F;
    float td = 0.0F;
    for (; k < taps; ++k) {
      ta += a[k] * weights[k];
      tb += b[k] * weights[k];
      tc += c[k] * weights[k];
      td += d[k] * weights[k];
    }
    out[n] = Total(sa, ta);
    out[n + 1] = Total(sb, tb);
    out[n + 2] = Total(sc, tc);
    out[n + 3] = Total(sd, td);
  }
  for (; n < count; ++n) {
    const float* window = held_.data() + first + n * factor;
    FourFloats sums{};
    std::size_t k = 0;
    for (; k + 4 <= taps; k += 4) sums += LoadFour(window + k) * LoadFour(weights + k);
    float tail = 0.0F;
    for (; k < taps; ++k) tail += window[k] * weights[k];
    out[n] = Total(sums, tail);
  }
  phase_ = static_cast<int>((static_cast<std::size_t>(phase_) + input.size()) % factor);
  held_.erase(held_.begin(), held_.end() - static_cast<std::ptrdiff_t>(history));
}

}  // namespace stentor
