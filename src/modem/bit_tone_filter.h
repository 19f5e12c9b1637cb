#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace stentor {

// The filter matched to one bit of one tone: the correlation of the last `length` baseband
// samples with the tone. Its magnitude, sampled at the end of a bit, is the non-coherent
// detector's statistic for that tone; its phase is kept against the sample count, so that
// the sums of different bits (and tones) can be added up in phase.
class BitToneFilter {
 public:
  // frequency in Hz; firstIndex: the number of the first sample it will take.
  BitToneFilter(double sampleRate, int length, double frequency, std::int64_t firstIndex);

  // Takes one sample; returns the sum of sample times e^(-i w n) over the window that ends
  // with it, n the sample's number.
  std::complex<float> Push(std::complex<float> sample);
  // w, in radians per sample.
  double Frequency() const { return frequency_; }

 private:
  void Resum();

  double frequency_;
  std::vector<std::complex<float>> window_;
  std::size_t position_ = 0;
  std::int64_t index_;
  std::complex<double> sum_{};
  std::complex<double> oscillator_;
  std::complex<double> step_;
};

}  // namespace stentor
