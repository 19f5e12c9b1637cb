#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include "modem/fft.h"

namespace stentor {
namespace {

// The transform as its definition has it, term by term.
std::vector<std::complex<double>> Direct(const std::vector<std::complex<float>>& data) {
  const std::size_t n = data.size();
  std::vector<std::complex<double>> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t t = 0; t < n; ++t) {
      const double angle =
          -2.0 * std::numbers::pi * static_cast<double>(k * t % n) / static_cast<double>(n);
      out[k] += std::complex<double>(data[t]) * std::polar(1.0, angle);
    }
  }
  return out;
}

// Every size the modem uses and the smallest ones (whose stages have one or two butterflies a
// group), with and without twiddles worked out beforehand, against the definition.
TEST(Fft, IsTheDiscreteFourierTransformAtEverySize) {
  std::uint32_t noise = 99;
  for (std::size_t size = 2; size <= 1024; size <<= 1) {
    std::vector<std::complex<float>> data(size);
    for (std::complex<float>& x : data) {
      noise = noise * 1664525u + 1013904223u;
      const float re = static_cast<float>(noise >> 8) / (1 << 24) - 0.5F;
      noise = noise * 1664525u + 1013904223u;
      x = {re, static_cast<float>(noise >> 8) / (1 << 24) - 0.5F};
    }
    const std::vector<std::complex<double>> expected = Direct(data);
    std::vector<std::complex<float>> alone = data;
    Fft(alone);
    std::vector<std::complex<float>> twiddled = data;
    Fft(twiddled, FftTwiddles(size));
    const double tolerance = 1e-5 * static_cast<double>(size);
    for (std::size_t k = 0; k < size; ++k) {
      EXPECT_NEAR(std::abs(std::complex<double>(alone[k]) - expected[k]), 0.0, tolerance)
          << "size " << size << ", bin " << k;
      EXPECT_EQ(twiddled[k], alone[k]) << "size " << size << ", bin " << k;
    }
  }
}

}  // namespace
}  // namespace stentor
