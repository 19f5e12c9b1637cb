#include "modem/baseband_converter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "modem/four_floats.h"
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
  const std::size_t kept = mixed_.size();
  mixed_.resize(kept + input.size());
  std::complex<float>* out = mixed_.data() + kept;
  double re = oscillator_.real();
  double im = oscillator_.imag();
  const double stepRe = step_.real();
  const double stepIm = step_.imag();
  for (std::size_t i = 0; i < input.size();) {
    // Up to the oscillator's next normalising, nothing but the mixing and the turn.
    const std::size_t end = std::min(input.size(), i + (kNormaliseEvery - sinceNormalised_));
    sinceNormalised_ += static_cast<std::uint32_t>(end - i);
    for (; i < end; ++i) {
      // The products written out as std::complex forms them, without its checks for infinite
      // parts (none can arise: the oscillator stays on the unit circle).
      const double x = input[i];
      out[i] = {static_cast<float>(re * x), static_cast<float>(im * x)};
      const double nextRe = re * stepRe - im * stepIm;
      im = re * stepIm + im * stepRe;
      re = nextRe;
    }
    if (sinceNormalised_ == kNormaliseEvery) {
      const double norm = std::abs(std::complex<double>(re, im));
      re /= norm;
      im /= norm;
      sinceNormalised_ = 0;
    }
  }
  oscillator_ = {re, im};
  // An output after every decimation-th sample, counted on from the last block's.
  ends_.clear();
  const auto decimation = static_cast<std::size_t>(decimation_);
  const auto phase = static_cast<std::size_t>(phase_);
  for (std::size_t end = decimation - phase; end <= input.size(); end += decimation) {
    ends_.push_back(kept + end);
  }
  phase_ = static_cast<int>((phase + input.size()) % decimation);
}

namespace {

// Two complex samples side by side: the real and imaginary parts of the first, then those of
// the second (each pair of floats moved as one 64-bit word).
using TwoWords = double __attribute__((vector_size(16)));
FourFloats LoadTwo(const std::complex<float>* first, const std::complex<float>* second) {
  double low = 0.0;
  double high = 0.0;
  std::memcpy(&low, first, sizeof low);
  std::memcpy(&high, second, sizeof high);
  return std::bit_cast<FourFloats>(TwoWords{low, high});
}

}  // namespace

void BasebandConverter::Filter(std::vector<std::complex<float>>& output) const {
  // Each output is the filter over the newest `taps` samples at its end, oldest first. Eight
  // at a time, two in each vector of four floats: their sums do not depend on each other, so
  // they go along side by side, each part added up in the same order as alone.
  const std::size_t taps = filter_.size();
  std::size_t next = 0;
  for (; next + 8 <= ends_.size(); next += 8) {
    std::array<const std::complex<float>*, 8> at{};
    for (std::size_t j = 0; j < at.size(); ++j) at[j] = &mixed_[ends_[next + j] - taps];
    std::array<FourFloats, 4> sums{};
    for (std::size_t k = 0; k < taps; ++k) {
      const float f = filter_[k];
      const FourFloats weight = {f, f, f, f};
      sums[0] += LoadTwo(at[0] + k, at[1] + k) * weight;
      sums[1] += LoadTwo(at[2] + k, at[3] + k) * weight;
      sums[2] += LoadTwo(at[4] + k, at[5] + k) * weight;
      sums[3] += LoadTwo(at[6] + k, at[7] + k) * weight;
    }
    for (const FourFloats& two : sums)
      output.insert(output.end(), {{two[0], two[1]}, {two[2], two[3]}});
  }
  for (; next < ends_.size(); ++next) {
    std::complex<float> sum{};
    const std::complex<float>* window = &mixed_[ends_[next] - taps];
    for (std::size_t k = 0; k < taps; ++k) sum += window[k] * filter_[k];
    output.push_back(sum);
  }
}

}  // namespace stentor
