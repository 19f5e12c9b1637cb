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

// The first stage's factor: the largest that divides the whole decimation and leaves a rate
// of at least this many times the band's top, so that a short filter keeps what would fold
// into the band 60 dB down; 1 (no first stage) where none does.
constexpr double kFirstStageRoom = 3.0;

DecimatingLowpass FirstStage(double inputRate, int whole, double top) {
  for (int factor = whole; factor > 1; --factor) {
    const double rate = inputRate / factor;
    if (whole % factor == 0 && rate >= kFirstStageRoom * top) {
      // What lies from the rate less the top up folds into the band.
      return {inputRate, factor, top, rate - top};
    }
  }
  return {inputRate, 1, top, top};
}

}  // namespace

BasebandConverter::BasebandConverter(double inputRate, double centre, double passEdge,
                                     double minimumRate)
    : inputRate_(inputRate),
      whole_(DecimationFor(inputRate, minimumRate)),
      first_(FirstStage(inputRate, whole_, centre + passEdge)),
      decimation_(whole_ / first_.Factor()) {
  const double mixRate = inputRate / first_.Factor();
  // Whatever folds into the band kept lies at least the output rate less the band away.
  const double stopEdge = std::max(OutputRate() - passEdge, passEdge * 1.5);
  filter_ = DesignLowpass(mixRate, passEdge, stopEdge);
  mixed_.assign(filter_.size() - 1, {});
  const double angle = -2.0 * std::numbers::pi * centre / mixRate;
  step_ = {std::cos(angle), std::sin(angle)};
}

void BasebandConverter::Convert(std::span<const float> input,
                                std::vector<std::complex<float>>& output) {
  if (first_.Factor() > 1) {
    reduced_.clear();
    first_.Process(input, reduced_);
    Mix(reduced_);
  } else {
    Mix(input);
  }
  Filter(output);
  const std::size_t history = filter_.size() - 1;
  mixed_.erase(mixed_.begin(), mixed_.end() - static_cast<std::ptrdiff_t>(history));
}

void BasebandConverter::Mix(std::span<const float> input) {
  ends_.clear();
  const std::size_t kept = mixed_.size();
  mixed_.resize(kept + input.size());
  std::complex<float>* out = mixed_.data() + kept;
  double re = oscillator_.real();
  double im = oscillator_.imag();
  const double stepRe = step_.real();
  const double stepIm = step_.imag();
  for (std::size_t i = 0; i < input.size(); ++i) {
    // The products written out as std::complex forms them, without its checks for infinite
    // parts (none can arise: the oscillator stays on the unit circle).
    const double x = input[i];
    out[i] = {static_cast<float>(re * x), static_cast<float>(im * x)};
    const double nextRe = re * stepRe - im * stepIm;
    im = re * stepIm + im * stepRe;
    re = nextRe;
    if (++sinceNormalised_ == kNormaliseEvery) {
      const double norm = std::abs(std::complex<double>(re, im));
      re /= norm;
      im /= norm;
      sinceNormalised_ = 0;
    }
    if (++phase_ < decimation_) continue;
    phase_ = 0;
    ends_.push_back(kept + i + 1);
  }
  oscillator_ = {re, im};
}

void BasebandConverter::Filter(std::vector<std::complex<float>>& output) const {
  // Each output is the filter over the newest `taps` samples at its end, oldest first. Four
  // at a time: their sums do not depend on each other, so they go along side by side, each
  // added up in the same order as alone.
  const std::size_t taps = filter_.size();
  std::size_t next = 0;
  for (; next + 4 <= ends_.size(); next += 4) {
    const std::complex<float>* a = &mixed_[ends_[next] - taps];
    const std::complex<float>* b = &mixed_[ends_[next + 1] - taps];
    const std::complex<float>* c = &mixed_[ends_[next + 2] - taps];
    const std::complex<float>* d = &mixed_[ends_[next + 3] - taps];
    std::complex<float> sa{};
    std::complex<float> sb{};
    std::complex<float> sc{};
    std::complex<float> sd{};
    for (std::size_t k = 0; k < taps; ++k) {
      const float f = filter_[k];
      sa += a[k] * f;
      sb += b[k] * f;
      sc += c[k] * f;
      sd += d[k] * f;
    }
    output.insert(output.end(), {sa, sb, sc, sd});
  }
  for (; next < ends_.size(); ++next) {
    std::complex<float> sum{};
    const std::complex<float>* window = &mixed_[ends_[next] - taps];
    for (std::size_t k = 0; k < taps; ++k) sum += window[k] * filter_[k];
    output.push_back(sum);
  }
}

}  // namespace stentor
