#pragma once

#include <span>
#include <vector>

namespace stentor {

// Brings real audio down to a lower rate: low-pass filters it and keeps every factor-th
// sample, working out the filter only where a sample is kept.
class DecimatingLowpass {
 public:
  // passEdge and stopEdge in Hz at inputRate; factor 1 hands the audio on as it is.
  DecimatingLowpass(double inputRate, int factor, double passEdge, double stopEdge);

  int Factor() const { return factor_; }
  // Appends the samples kept to output.
  void Process(std::span<const float> input, std::vector<float>& output);

 private:
  int factor_;
  std::vector<float> filter_;
  // The input: the filter's length less one before the block (zero before the first), then
  // the block's.
  std::vector<float> held_;
  int phase_ = 0;  // input samples since the last one kept, less than the factor
};

}  // namespace stentor
