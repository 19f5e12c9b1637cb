#include "modem/fft.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "modem/four_floats.h"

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

// One butterfly: the product of high and the twiddle written out as std::complex forms it,
// without its checks for infinite parts (the audio reaching here is finite and bounded).
void Butterfly(std::complex<float>& low, std::complex<float>& high, std::complex<float> turn) {
  const float a = high.real();
  const float b = high.imag();
  const float c = turn.real();
  const float d = turn.imag();
  const float oddRe = a * c - b * d;
  const float oddIm = a * d + b * c;
  const float lowRe = low.real();
  const float lowIm = low.imag();
  high = {lowRe - oddRe, lowIm - oddIm};
  low = {lowRe + oddRe, lowIm + oddIm};
}

// Two butterflies side by side in the compiler's vectors (two complex numbers in four floats),
// each lane worked out as Butterfly works it out: the real part a c + (-(b d)), which is
// a c - b d, and the imaginary b c + a d, which is a d + b c.
void TwoButterflies(std::complex<float>* low, std::complex<float>* high,
                    const std::complex<float>* turns) {
  using Lanes = int __attribute__((vector_size(16)));
  const FourFloats x = LoadFour(reinterpret_cast<const float*>(high));
  const FourFloats t = LoadFour(reinterpret_cast<const float*>(turns));
  const FourFloats swapped = __builtin_shuffle(x, Lanes{1, 0, 3, 2});
  const FourFloats cosines = __builtin_shuffle(t, Lanes{0, 0, 2, 2});
  const FourFloats sines = __builtin_shuffle(t, Lanes{1, 1, 3, 3});
  const FourFloats signs = {-1.0F, 1.0F, -1.0F, 1.0F};
  const FourFloats odd = x * cosines + swapped * sines * signs;
  const FourFloats under = LoadFour(reinterpret_cast<const float*>(low));
  const FourFloats newHigh = under - odd;
  const FourFloats newLow = under + odd;
  std::memcpy(reinterpret_cast<float*>(high), &newHigh, sizeof newHigh);
  std::memcpy(reinterpret_cast<float*>(low), &newLow, sizeof newLow);
}

// One stage's butterflies; turns: its twiddles.
void Stage(std::span<std::complex<float>> data, std::size_t length,
           const std::complex<float>* turns) {
  const std::size_t half = length / 2;
  for (std::size_t start = 0; start < data.size(); start += length) {
    std::complex<float>* low = data.data() + start;
    std::complex<float>* high = low + half;
    std::size_t k = 0;
    for (; k + 2 <= half; k += 2) TwoButterflies(low + k, high + k, turns + k);
    for (; k < half; ++k) Butterfly(low[k], high[k], turns[k]);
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
