#include "modem_bench_channel.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

#include "modem/lowpass_design.h"

namespace stentor::bench {
namespace {

constexpr double kBandCentre = 2200.0;
constexpr double kBandHalf = 800.0;
constexpr double kTapRate = 200.0;  // fading gains are made at this rate, then interpolated

using Complex = std::complex<double>;

// The analytic signal of the band: twice the positive-frequency part.
std::vector<Complex> Analytic(const std::vector<float>& audio, double sampleRate) {
  const std::vector<float> lowpass = DesignLowpass(sampleRate, kBandHalf, kBandHalf + 200.0);
  std::vector<Complex> taps(lowpass.size());
  const double half = static_cast<double>(lowpass.size() - 1) / 2.0;
  for (std::size_t k = 0; k < taps.size(); ++k) {
    const double t = static_cast<double>(k) - half;
    taps[k] =
        2.0 * lowpass[k] * std::polar(1.0, 2.0 * std::numbers::pi * kBandCentre * t / sampleRate);
  }
  std::vector<Complex> out(audio.size());
  const auto delay = static_cast<std::size_t>(half);
  for (std::size_t n = 0; n < audio.size(); ++n) {
    Complex sum;
    for (std::size_t k = 0; k < taps.size(); ++k) {
      const std::size_t i = n + delay - k;
      if (i < audio.size()) sum += taps[k] * static_cast<double>(audio[i]);
    }
    out[n] = sum;
  }
  return out;
}

// A complex Gaussian process of unit mean power with a Gaussian spectrum of standard deviation
// sigmaHz, at the audio's rate.
std::vector<Complex> FadingGain(std::size_t length, double sampleRate, double sigmaHz,
                                std::mt19937_64& generator) {
  std::normal_distribution<double> white(0.0, 1.0);
  const auto slow =
      static_cast<std::size_t>(static_cast<double>(length) / sampleRate * kTapRate) + 4;
  // White noise through a Gaussian filter: the power spectrum is the square of the filter's
  // response, so for a power spectrum of deviation sigma the response has sqrt(2) sigma, and
  // the impulse response a deviation of 1 / (2 pi sqrt(2) sigma) s.
  const double spreadSamples = kTapRate / (2.0 * std::numbers::pi * std::numbers::sqrt2 * sigmaHz);
  const auto reach = static_cast<int>(std::ceil(4.0 * spreadSamples));
  std::vector<double> filter(static_cast<std::size_t>(2 * reach + 1));
  double energy = 0.0;
  for (int k = -reach; k <= reach; ++k) {
    const double w = std::exp(-0.5 * (k / spreadSamples) * (k / spreadSamples));
    filter[static_cast<std::size_t>(k + reach)] = w;
    energy += w * w;
  }
  std::vector<Complex> noise(slow + filter.size());
  for (Complex& z : noise) z = Complex(white(generator), white(generator)) / std::sqrt(2.0);
  std::vector<Complex> gains(slow);
  for (std::size_t n = 0; n < slow; ++n) {
    Complex sum;
    for (std::size_t k = 0; k < filter.size(); ++k) sum += filter[k] * noise[n + k];
    gains[n] = sum / std::sqrt(energy);
  }
  std::vector<Complex> out(length);
  for (std::size_t n = 0; n < length; ++n) {
    const double at = static_cast<double>(n) / sampleRate * kTapRate;
    const auto i = static_cast<std::size_t>(at);
    const double f = at - static_cast<double>(i);
    out[n] = gains[i] * (1.0 - f) + gains[i + 1] * f;
  }
  return out;
}

}  // namespace

std::vector<float> Shifted(const std::vector<float>& audio, double sampleRate,
                           const std::function<double(double t)>& offsetHz) {
  const std::vector<Complex> analytic = Analytic(audio, sampleRate);
  std::vector<float> out(audio.size());
  double phase = 0.0;
  for (std::size_t n = 0; n < audio.size(); ++n) {
    out[n] = static_cast<float>((analytic[n] * std::polar(1.0, phase)).real());
    phase += 2.0 * std::numbers::pi * offsetHz(static_cast<double>(n) / sampleRate) / sampleRate;
    phase = std::fmod(phase, 2.0 * std::numbers::pi);
  }
  return out;
}

std::vector<float> Watterson(const std::vector<float>& audio, double sampleRate, double spreadHz,
                             double delaySeconds, std::uint64_t seed) {
  const std::vector<Complex> analytic = Analytic(audio, sampleRate);
  std::mt19937_64 generator(seed);
  const std::vector<Complex> first =
      FadingGain(audio.size(), sampleRate, spreadHz / 2.0, generator);
  const std::vector<Complex> second =
      FadingGain(audio.size(), sampleRate, spreadHz / 2.0, generator);
  const auto delay = static_cast<std::size_t>(std::lround(delaySeconds * sampleRate));
  // Each path's gain has unit mean power; the sum is scaled so that the received signal's mean
  // power is the sent one's, which the SNR is taken of.
  std::vector<float> out(audio.size());
  for (std::size_t n = 0; n < audio.size(); ++n) {
    Complex sum = first[n] * analytic[n];
    if (n >= delay) sum += second[n] * analytic[n - delay];
    out[n] = static_cast<float>(sum.real() / std::sqrt(2.0));
  }
  return out;
}

void AddCarrier(std::vector<float>& audio, double sampleRate, double frequency, double power) {
  const double amplitude = std::sqrt(2.0 * power);
  for (std::size_t n = 0; n < audio.size(); ++n) {
    audio[n] += static_cast<float>(amplitude * std::cos(2.0 * std::numbers::pi * frequency *
                                                        static_cast<double>(n) / sampleRate));
  }
}

void AddImpulses(std::vector<float>& audio, double sampleRate, double power, double aboveDb,
                 double perSecond, double burstSeconds, std::uint64_t seed) {
  std::mt19937_64 generator(seed);
  std::exponential_distribution<double> gap(perSecond);
  std::normal_distribution<double> crash(0.0, std::sqrt(power * std::pow(10.0, aboveDb / 10.0)));
  const auto length = static_cast<std::size_t>(burstSeconds * sampleRate);
  for (double t = gap(generator); t * sampleRate < static_cast<double>(audio.size());
       t += gap(generator)) {
    const auto at = static_cast<std::size_t>(t * sampleRate);
    for (std::size_t i = at; i < at + length && i < audio.size(); ++i) {
      audio[i] += static_cast<float>(crash(generator));
    }
  }
}

}  // namespace stentor::bench
