#include "modem/lowpass_design.h"

#include <cmath>
#include <numbers>

namespace stentor {
namespace {

constexpr double kAttenuationDb = 60.0;
constexpr double kKaiserBeta = 0.1102 * (kAttenuationDb - 8.7);

double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

}  // namespace

std::vector<float> DesignLowpass(double sampleRate, double passEdge, double stopEdge) {
  const double transition = 2.0 * std::numbers::pi * (stopEdge - passEdge) / sampleRate;
  int taps = static_cast<int>(std::ceil((kAttenuationDb - 8.0) / (2.285 * transition))) + 1;
  taps |= 1;  // odd, so the delay is a whole number of samples
  const double cutoff = (passEdge + stopEdge) / 2.0 / sampleRate;
  const double middle = (taps - 1) / 2.0;
  std::vector<double> shape(static_cast<std::size_t>(taps));
  double sum = 0.0;
  for (int i = 0; i < taps; ++i) {
    const double x = i - middle;
    const double sinc =
        x == 0.0 ? 2.0 * cutoff
                 : std::sin(2.0 * std::numbers::pi * cutoff * x) / (std::numbers::pi * x);
    const double ratio = x / middle;
    const double window = BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - ratio * ratio))) /
                          BesselI0(kKaiserBeta);
    shape[static_cast<std::size_t>(i)] = sinc * window;
    sum += sinc * window;
  }
  std::vector<float> filter(shape.size());
  for (std::size_t i = 0; i < shape.size(); ++i) filter[i] = static_cast<float>(shape[i] / sum);
  return filter;
}

}  // namespace stentor
