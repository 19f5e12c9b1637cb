#include "modem/fft.h"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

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

// The twiddles of a stage of this length, appended: each worked out from the one before, as a
// turn of the stage's step.
void AppendTwiddles(std::size_t length, std::vector<std::complex<float>>& turns) {
  const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
  const std::complex<double> step(std::cos(angle), std::sin(angle));
  std::complex<double> twiddle(1.0, 0.0);
  for (std::size_t k = 0; k < length / 2; ++k) {
    turns.emplace_back(twiddle);
    twiddle *= step;
  }
}

// One stage's butterflies; turns: its twiddles.
void Stage(std::span<std::complex<float>> data, std::size_t length,
           const std::complex<float>* turns) {
  const std::size_t half = length / 2;
  for (std::size_t start = 0; start < data.size(); start += length) {
    std::complex<float>* low = data.data() + start;
    std::complex<float>* high = low + half;
    for (std::size_t k = 0; k < half; ++k) {
      // The product written out as std::complex forms it, without its checks for infinite
      // parts (the audio reaching here is finite and bounded).
      const float a = high[k].real();
      const float b = high[k].imag();
      const float c = turns[k].real();
      const float d = turns[k].imag();
      const float oddRe = a * c - b * d;
      const float oddIm = a * d + b * c;
      const float lowRe = low[k].real();
      const float lowIm = low[k].imag();
      high[k] = {lowRe - oddRe, lowIm - oddIm};
      low[k] = {lowRe + oddRe, lowIm + oddIm};
    }
  }
}

}  // namespace

std::vector<std::complex<float>> FftTwiddles(std::size_t size) {
  // The stage of length L (2, 4, ... size) has its L / 2 twiddles from L / 2 - 1 on.
  std::vector<std::complex<float>> turns;
  turns.reserve(size);
  for (std::size_t length = 2; length <= size; length <<= 1) AppendTwiddles(length, turns);
  return turns;
}

void Fft(std::span<std::complex<float>> data, const std::vector<std::complex<float>>& twiddles) {
  BitReverse(data);
  for (std::size_t length = 2; length <= data.size(); length <<= 1) {
    Stage(data, length, twiddles.data() + (length / 2 - 1));
  }
}

void Fft(std::span<std::complex<float>> data) {
  Fft(data, FftTwiddles(data.size()));
}

}  // namespace stentor
