#pragma once

#include <complex>
#include <span>

namespace stentor {

// The discrete Fourier transform in place, radix 2: the size must be a power of two.
void Fft(std::span<std::complex<float>> data);

}  // namespace stentor
