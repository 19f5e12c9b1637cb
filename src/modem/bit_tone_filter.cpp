#include "modem/bit_tone_filter.h"

#include <cmath>
#include <numbers>
#include <numeric>

namespace stentor {

BitToneFilter::BitToneFilter(double sampleRate, int length, double frequency,
                             std::int64_t firstIndex)
    : frequency_(2.0 * std::numbers::pi * frequency / sampleRate),
      window_(static_cast<std::size_t>(length < 1 ? 1 : length)),
      index_(firstIndex),
      oscillator_(std::polar(1.0, -frequency_ * static_cast<double>(firstIndex))),
      step_(std::polar(1.0, -frequency_)) {}

std::complex<float> BitToneFilter::Push(std::complex<float> sample) {
  // The products written out as std::complex forms them, without its checks for infinite
  // parts (the samples are finite and the oscillator stays on the unit circle).
  const std::complex<float> turn(oscillator_);
  const std::complex<float> product{sample.real() * turn.real() - sample.imag() * turn.imag(),
                                    sample.real() * turn.imag() + sample.imag() * turn.real()};
  oscillator_ = {oscillator_.real() * step_.real() - oscillator_.imag() * step_.imag(),
                 oscillator_.real() * step_.imag() + oscillator_.imag() * step_.real()};
  ++index_;
  sum_ += std::complex<double>(product) - std::complex<double>(window_[position_]);
  window_[position_] = product;
  if (++position_ == window_.size()) {
    position_ = 0;
    Resum();
  }
  return std::complex<float>(sum_);
}

void BitToneFilter::Resum() {
  // Once a window: no rounding builds up in the running sum, nor in the oscillator.
  sum_ = std::accumulate(window_.begin(), window_.end(), std::complex<double>{},
                         [](std::complex<double> total, std::complex<float> value) {
                           return total + std::complex<double>(value);
                         });
  oscillator_ = std::polar(1.0, -frequency_ * static_cast<double>(index_));
}

}  // namespace stentor
