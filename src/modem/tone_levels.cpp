#include "modem/tone_levels.h"

#include <algorithm>
#include <cmath>

namespace stentor {
namespace {

constexpr double kLearnRate = 1.0 / 12.0;  // per bit
constexpr double kTiny = 1e-30;
// The chance that a tone is not at the level learned but anywhere a fade may take it: the
// levels are learned over a few characters, and a selective fade takes one tone 20 dB down
// and back within a second.
constexpr double kFadedChance = 0.02;

const double kSteadyShare = std::log1p(-kFadedChance);
const double kFadedShare = std::log(kFadedChance);

double AddLogs(double a, double b) {
  const double high = std::max(a, b);
  const double low = std::min(a, b);
  // exp(-40) is below a double's precision beside 1.
  if (high - low > 40.0) return high;
  return high + std::log1p(std::exp(low - high));
}

}  // namespace

double LogBesselI0(double x) {
  // Polynomial approximations of I0 (Abramowitz and Stegun 9.8.1 and 9.8.2).
  if (x <= 3.75) {
    const double t = (x / 3.75) * (x / 3.75);
    return std::log(
        1.0 + t * (3.5156229 +
                   t * (3.0899424 +
                        t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813))))));
  }
  const double u = 3.75 / x;
  const double series =
      0.39894228 +
      u * (0.01328592 +
           u * (0.00225319 +
                u * (-0.00157565 +
                     u * (0.00916281 +
                          u * (-0.02057706 +
                               u * (0.02635537 + u * (-0.01647633 + u * 0.00392377)))))));
  return x - 0.5 * std::log(x) + std::log(series);
}

void ToneLevels::Tone::Derive() {
  amplitude = std::sqrt(std::max(on - off, 0.0));
  const double spread = amplitude * amplitude + off;
  fadedBase = std::log(off / spread);
  fadedSlope = 1.0 / off - 1.0 / spread;
}

void ToneLevels::Reset(double noise, double signal) {
  const double off = std::max(noise, kTiny);
  mark_.on = off + std::max(signal, 0.0);
  mark_.off = off;
  mark_.Derive();
  space_ = mark_;
  ++version_;
}

void ToneLevels::Scale(double factor) {
  for (Tone* tone : {&mark_, &space_}) {
    tone->on *= factor;
    tone->off = std::max(tone->off * factor, kTiny);
    tone->Derive();
  }
  ++version_;
}

void ToneLevels::LearnTone(Tone& tone, double energy, double onChance) {
  tone.on += kLearnRate * onChance * (energy - tone.on);
  tone.off += kLearnRate * (1.0 - onChance) * (energy - tone.off);
  tone.off = std::max(tone.off, kTiny);
  tone.Derive();
}

void ToneLevels::Learn(double mark, double space, double markChance) {
  LearnTone(mark_, mark, markChance);
  LearnTone(space_, space, 1.0 - markChance);
  ++version_;
}

ToneLevels::Evidence ToneLevels::EvidenceOf(const Tone& tone, double energy) {
  // The likelihood of the energy with the tone sent over noise alone: sent at the level
  // learned (Rice over Rayleigh), or faded from it, its amplitude Rayleigh-distributed about
  // that power so that its energy is exponential (above the level learned, no likelier than
  // there: a burst of noise is no tone risen). Without the second a tone well below its level
  // reads as surely no tone, more surely than noise alone could say, and a fade of one tone
  // turns every character into a pause on mark until the fade is over.
  const double amplitude = tone.Amplitude();
  const double x = 2.0 * amplitude * std::sqrt(std::max(energy, 0.0)) / tone.off;
  return {.steady = LogBesselI0(x) - amplitude * amplitude / tone.off,
          .faded = tone.fadedBase + std::clamp(energy, 0.0, tone.on) * tone.fadedSlope};
}

ToneLevels::Evidence ToneLevels::EvidenceOf(bool mark, double energy) const {
  return EvidenceOf(Of(mark), energy);
}

double ToneLevels::Combine(const Evidence& sum) {
  return AddLogs(sum.steady + kSteadyShare, sum.faded + kFadedShare);
}

double ToneLevels::CombineRoughly(const Evidence& sum) {
  return std::max(sum.steady + kSteadyShare, sum.faded + kFadedShare);
}

double ToneLevels::Llr(double mark, double space) const {
  return Combine(EvidenceOf(mark_, mark)) - Combine(EvidenceOf(space_, space));
}

double ToneLevels::Gain(bool mark) const {
  return Of(mark).Amplitude() / Of(mark).off;
}

double ToneLevels::Strength(bool mark) const {
  const double amplitude = Of(mark).Amplitude();
  return amplitude * amplitude / Of(mark).off;
}

double ToneLevels::SignalEnergy() const {
  return (mark_.Amplitude() * mark_.Amplitude() + space_.Amplitude() * space_.Amplitude()) / 2.0;
}

}  // namespace stentor
