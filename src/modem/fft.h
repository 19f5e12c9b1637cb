#pragma once

#include <complex>
#include <span>
#include <vector>

namespace stentor {

// The discrete Fourier transform in place, radix 2: the size must be a power of two.
void Fft(std::span<std::complex<float>> data);

// The twiddles of every stage of a transform of this size, worked out once for a caller that
// transforms that size again and again.
std::vector<std::complex<float>> FftTwiddles(std::size_t size);
// The same transform with the twiddles of its size (or of a larger one: a stage's twiddles are
// the same whatever the size, and those of the larger stages come after).
void Fft(std::span<std::complex<float>> data, const std::vector<std::complex<float>>& twiddles);

}  // namespace stentor
