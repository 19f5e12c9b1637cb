#pragma once

#include <cstdint>

namespace stentor {

// What the detector knows of each tone's bit filter: the mean energy of its sum while the
// tone is sent and while it is not (the noise there). The two tones are followed apart, so
// a tone that fades moves the decision towards the other: with one tone gone the detector
// keys on the presence of the one left. Learned from each decided bit; as a fade can take a
// tone far from its level faster than the levels learn, a tone is also allowed, by a small
// chance, to be anywhere a Rayleigh fade takes it.
class ToneLevels {
 public:
  // Both tones sent at `signal` (energy of the tone alone) over noise energy `noise`.
  void Reset(double noise, double signal);
  // The whole band (both tones and the noise) rose or fell by `factor` in power: a receiver's
  // gain control after a crash, which takes the noise down with the signal.
  void Scale(double factor);
  // Learns from one bit's two filter energies and the chance that the bit was mark.
  void Learn(double mark, double space, double markChance);

  // Log-likelihood ratio of mark over space for one bit's filter energies.
  double Llr(double mark, double space) const;
  // Log-likelihood ratios of "the tone was sent, in some phase" over "noise alone", for one
  // bit's energy at the mark or the space filter: with the tone at the level learned, and
  // with it faded anywhere from there (its amplitude Rayleigh-distributed about that level).
  struct Evidence {
    double steady = 0.0;
    double faded = 0.0;
  };
  Evidence EvidenceOf(bool mark, double energy) const;
  // The log-likelihood ratio of bits that share one state of their tone (one bit, or the
  // bits of one character: a fade lasts longer than a character), from their summed evidence:
  // at the level learned, or by a small chance faded away from it.
  static double Combine(const Evidence& sum);
  // The likelier of the two alone (within log 2 of the above), for comparing starts.
  static double CombineRoughly(const Evidence& sum);
  // The tone's amplitude over the noise's power: how much the filter's sum counts when sums
  // are added up in phase.
  double Gain(bool mark) const;
  // The tone's energy over the noise's, per bit.
  double Strength(bool mark) const;
  // The energy of one bit's tone alone, the two tones' mean.
  double SignalEnergy() const;
  // The mean energy of a bit's filter while its tone is sent, noise included.
  double ToneEnergy(bool mark) const { return Of(mark).on; }
  // The mean energy of a bit's filter while its tone is not sent.
  double NoiseEnergy(bool mark) const { return Of(mark).off; }

  // Bumped whenever the levels change, so that kept ratios can be recomputed.
  std::uint32_t Version() const { return version_; }

 private:
  struct Tone {
    double on = 2.0;  // mean energy with the tone sent
    double off = 1.0;
    // Worked out from the two whenever they change: the tone's amplitude, and the faded
    // evidence's constant and slope.
    double amplitude = 1.0;
    double fadedBase = -0.69314718055994531;  // log(off / on) for the defaults
    double fadedSlope = 0.5;
    double Amplitude() const { return amplitude; }
    void Derive();
  };
  static Evidence EvidenceOf(const Tone& tone, double energy);
  static void LearnTone(Tone& tone, double energy, double onChance);
  const Tone& Of(bool mark) const { return mark ? mark_ : space_; }

  Tone mark_;
  Tone space_;
  std::uint32_t version_ = 0;
};

// log(I0(x)), the modified Bessel function of order 0, for x >= 0.
double LogBesselI0(double x);

}  // namespace stentor
