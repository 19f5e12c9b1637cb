#include "modem/fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace stentor {
namespace {

void BitReverse(std::span<std::complex<float>> data) {
  const std::size_t n = data.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(data[i], data[j]);
  }
}

}  // namespace

void Fft(std::span<std::complex<float>> data) {
  BitReverse(data);
  const std::size_t n = data.size();
  for (std::size_t length = 2; length <= n; length <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    // The butterflies of one stage touch pairs of their own: each twiddle is worked out once
    // and taken to every block of the stage.
    std::complex<double> twiddle(1.0, 0.0);
    for (std::size_t k = 0; k < length / 2; ++k) {
      const std::complex<float> turn(twiddle);
      for (std::size_t start = 0; start < n; start += length) {
        const std::complex<float> odd = data[start + k + length / 2] * turn;
        data[start + k + length / 2] = data[start + k] - odd;
        data[start + k] += odd;
      }
      twiddle *= step;
    }
  }
}

}  // namespace stentor
