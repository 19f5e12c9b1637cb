#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "modem/decimating_lowpass.h"

namespace stentor {

// Moves a band of real audio down to 0 Hz as complex samples at a lower rate: mixes with the
// band's centre, low-pass filters to passEdge (Hz either side of the centre) and keeps every
// decimation-th sample. The rate kept is the input rate divided by the largest whole number
// that leaves at least minimumRate. At a high input rate (a sound card's 44.1 or 48 kHz) a
// short filter first brings the audio down by a factor of that number, to a rate still well
// above the band, and the mixer and the long filter work there.
class BasebandConverter {
 public:
  BasebandConverter(double inputRate, double centre, double passEdge, double minimumRate);

  double OutputRate() const { return inputRate_ / whole_; }
  void Convert(std::span<const float> input, std::vector<std::complex<float>>& output);

 private:
  // Mixes the input down after the history kept, noting where each output falls.
  void Mix(std::span<const float> input);
  void Filter(std::vector<std::complex<float>>& output) const;

  double inputRate_;
  int whole_;  // the input rate over the output rate
  DecimatingLowpass first_;
  std::vector<float> reduced_;  // the block at the first stage's rate
  int decimation_;              // after the first stage
  std::vector<float> filter_;
  // The mixed samples: the filter's length less one before the block being converted (zero
  // before the first), then the block's.
  std::vector<std::complex<float>> mixed_;
  std::vector<std::size_t> ends_;  // where in mixed_ the outputs of the block end
  int phase_ = 0;                  // input samples since the last output
  std::complex<double> oscillator_{1.0, 0.0};
  std::complex<double> step_;
  std::uint32_t sinceNormalised_ = 0;
};

}  // namespace stentor
