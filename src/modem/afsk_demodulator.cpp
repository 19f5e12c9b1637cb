#include "modem/afsk_demodulator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace stentor {
namespace {

constexpr double kSamplesPerBit = 32.0;  // at least, in the baseband
constexpr std::size_t kHistorySamples = 16384;
constexpr double kLookBackSeconds = 0.8;  // decoded back from where the squelch opens
// ... or from where a station that idled on mark (taken for a carrier) began to send, as long
// ago as this at most: the squelch opens only once its mark is no longer taken out.
constexpr double kKeyedBackSeconds = 1.6;
// Where it began to key: two characters before the first bit where it went down (a bit in a
// run of space; one may have been kept up by the noise).
constexpr double kKeyedBits = 16.0;
// A character's bit windows hold on average at least this times the energy of noise alone.
constexpr double kCharacterEnergy = 1.2;
// ... and at least this share of what each tone held in the last character taken: what follows
// a signal's end (silence, or noise well below it) is no character, while a fade takes the
// tones down from one character to the next alike.
constexpr double kSignalShare = 0.2;
constexpr double kRetakeOffset = 20.0;  // Hz
// Where the squelch opens, the signal is taken to begin where bit windows stop holding this
// times the energy of noise alone, going back.
constexpr double kOnsetEnergy = 1.5;
constexpr double kOnsetShare = 0.2;
constexpr double kOnsetSignalSeconds = 0.25;  // looked at, back from where the squelch opens
// The levels are learned again when nothing was taken for this long with the squelch open and
// the signal they say is under this share of what the bits hold.
constexpr double kRelearnSeconds = 1.5;
constexpr double kLostLevels = 0.5;
// The levels follow the noise floor where it moves further than this from theirs (in power).
constexpr double kBandStep = 2.0;
// A carrier this many rates from a tone is on it.
constexpr double kTakenOutBauds = 0.5;
// ... and beside it this many rates away: no mark of the station on that tone.
constexpr double kBesideBauds = 1.0;

double Centre(const AfskTones& tones) {
  return (tones.mark + tones.space) / 2.0;
}

double FlatEdge(const AfskDemodulator::Setup& setup) {
  // The tones as far off as they may be, their keying sidebands, and room for the noise floor.
  return std::abs(setup.tones.mark - setup.tones.space) / 2.0 + setup.searchRange +
         2.0 * setup.frame.baud;
}

double MinimumRate(const AfskDemodulator::Setup& setup) {
  return std::max(kSamplesPerBit * setup.frame.baud, 2.5 * FlatEdge(setup));
}

}  // namespace

AfskDemodulator::AfskDemodulator(const Setup& setup)
    : setup_(setup),
      blanker_(setup.sampleRate),
      markOffset_(setup.tones.mark - Centre(setup.tones)),
      spaceOffset_(setup.tones.space - Centre(setup.tones)),
      converter_(setup.sampleRate, Centre(setup.tones), FlatEdge(setup), MinimumRate(setup)),
      notch_({.sampleRate = converter_.OutputRate(),
              .baud = setup.frame.baud,
              .band = FlatEdge(setup)}),
      samplesPerBit_(converter_.OutputRate() / setup.frame.baud),
      markFilter_(converter_.OutputRate(), static_cast<int>(std::lround(samplesPerBit_)),
                  markOffset_, 0),
      spaceFilter_(converter_.OutputRate(), static_cast<int>(std::lround(samplesPerBit_)),
                   spaceOffset_, 0),
      watch_({.sampleRate = converter_.OutputRate(),
              .markOffset = markOffset_,
              .spaceOffset = spaceOffset_,
              .baud = setup.frame.baud,
              .searchRange = setup.searchRange,
              .flatEdge = FlatEdge(setup)}),
      history_(kHistorySamples),
      recent_(static_cast<std::size_t>((kKeyedBackSeconds + 0.2) * converter_.OutputRate())),
      sync_(setup.frame, samplesPerBit_, markFilter_.Frequency(), spaceFilter_.Frequency()) {}

void AfskDemodulator::Feed(std::span<const float> samples) {
  input_.assign(samples.begin(), samples.end());
  blanker_.Process(input_);
  baseband_.clear();
  converter_.Convert(input_, baseband_);
  for (const std::complex<float> sample : baseband_) Take(sample);
  Decode();
}

std::vector<std::uint8_t> AfskDemodulator::TakeBytes() {
  std::vector<std::uint8_t> taken;
  taken.swap(bytes_);
  return taken;
}

std::vector<double> AfskDemodulator::Carriers() const {
  std::vector<double> hertz = notch_.Carriers();
  for (double& f : hertz) f += Centre(setup_.tones);
  return hertz;
}

void AfskDemodulator::Take(std::complex<float> received) {
  const std::complex<float> sample = notch_.Push(received);
  CarriersChanged();
  const double offset = watch_.Offset();
  if (watch_.Push(sample)) {
    // Tones found a shift away from where they were taken to be: the sums so far were of
    // the wrong tones.
    if (open_ && std::abs(watch_.Offset() - offset) > kRetakeOffset) {
      tuningStep_ =
          std::polar(1.0, -2.0 * std::numbers::pi * watch_.Offset() / converter_.OutputRate());
      Replay(sync_.Position());
      // Where the tones were elsewhere until a moment ago (the far station retuned), the
      // filters run again find nothing there but what leaks of them, no characters: those are
      // looked for from where the windows hold the signal.
      const std::int64_t onset = Onset(sync_.Position(), history_.Newest());
      if (sync_.Position() < onset) sync_.Restart(onset);
      // The levels were learned on the wrong tones (a carrier, another station).
      const double noise = BitNoise();
      ResetLevels(noise, MeanBitEnergy(sync_.Position(), history_.Newest()) - noise);
    }
    tuningStep_ =
        std::polar(1.0, -2.0 * std::numbers::pi * watch_.Offset() / converter_.OutputRate());
    if (SquelchOpen() != open_) SquelchChanged();
    FollowBand();
    Decode();
  }
  recent_[static_cast<std::size_t>(history_.Newest() + 1) % recent_.size()] = received;
  const std::complex<float> tuned = Untune(sample);
  history_.Push(markFilter_.Push(tuned), spaceFilter_.Push(tuned));
}

void AfskDemodulator::CarriersChanged() {
  if (notch_.Found() != carriersFound_) {
    // The tones and the floor were looked for with the carrier there, and the bit filters ran
    // on it: what the levels are learned from when the squelch opens again.
    carriersFound_ = notch_.Found();
    watch_.Forget();
    if (open_) {
      SquelchChanged();
      // What was not decoded yet is decoded when the squelch opens again, from filters run
      // without the carrier: perhaps a station's mark, taken out until its keying lets it go.
      limit_ = std::min(limit_, sync_.Position());
    }
    Replay(history_.Newest() - static_cast<std::int64_t>(recent_.size()));
    // ... and the rate, perhaps learned from what the carrier made of the characters.
    sync_.Restart(sync_.Position());
    sync_.Forget();
  }
  if (notch_.LetGo() != carriersLetGo_) {
    carriersLetGo_ = notch_.LetGo();
    if (open_ && BesideTheTones(notch_.LetGoHertz())) {
      // A carrier beside the tones of the station being received has gone (or keys): no mark
      // of that station. It was taken out, as it held, up to where it went down; what came
      // since is run through again without it (the notch took out what was no longer there).
      replayLetGo_ = true;
      Replay(std::max({notch_.DroppedFrom(), decodedTo_,
                       history_.Newest() - static_cast<std::int64_t>(recent_.size())}));
      return;
    }
    // A station that idled on mark has begun to send (or a carrier has gone): what came since
    // was filtered with its mark taken out, and if the squelch opened on what was left, the
    // tones were looked for so and the first characters perhaps passed over.
    replayLetGo_ = false;
    keyedFrom_ = notch_.DroppedFrom() - std::llround(kKeyedBits * samplesPerBit_);
    watch_.Forget(true);
    if (open_) {
      SquelchChanged();
      Replay(std::max(
          {keyedFrom_, decodedTo_, history_.Newest() - static_cast<std::int64_t>(recent_.size())}));
    }
  }
}

std::complex<float> AfskDemodulator::Untune(std::complex<float> sample) {
  // The products written out as std::complex forms them, without its checks for infinite
  // parts (the samples are finite and the mixer stays on the unit circle).
  const std::complex<float> turn(tuning_);
  const std::complex<float> tuned{sample.real() * turn.real() - sample.imag() * turn.imag(),
                                  sample.real() * turn.imag() + sample.imag() * turn.real()};
  tuning_ = {tuning_.real() * tuningStep_.real() - tuning_.imag() * tuningStep_.imag(),
             tuning_.real() * tuningStep_.imag() + tuning_.imag() * tuningStep_.real()};
  tuning_ /= std::abs(tuning_);
  return tuned;
}

void AfskDemodulator::Replay(std::int64_t from) {
  // The filters ran on these samples while the tones were still being looked for: run them
  // again where the tones are now.
  const auto length = static_cast<int>(std::lround(samplesPerBit_));
  const std::int64_t newest = history_.Newest();
  const std::int64_t oldest = std::max<std::int64_t>(
      {0, newest - static_cast<std::int64_t>(recent_.size()) + 1, from - length});
  BitToneFilter mark(converter_.OutputRate(), length, markOffset_, oldest);
  BitToneFilter space(converter_.OutputRate(), length, spaceOffset_, oldest);
  for (std::int64_t i = oldest; i <= newest; ++i) {
    // Without the carriers as they are known now: also those found since.
    const std::complex<float> tuned =
        Untune(recent_[static_cast<std::size_t>(i) % recent_.size()] - notch_.CarriersAt(i) -
               (replayLetGo_ ? notch_.LetGoAt(i) : std::complex<float>{}));
    const std::complex<float> m = mark.Push(tuned);
    const std::complex<float> s = space.Push(tuned);
    if (i >= from) history_.Replace(i, m, s);
  }
  // The mixer ran on over these samples again, so its phase now differs from the one that the
  // filters' windows were mixed with: a window over both would hold the tone at two phases,
  // and in a run of one tone its sum would fall to nothing where they cancel (one bit of a
  // clean signal read wrong, a first character lost). The filters go on from the ones run here.
  markFilter_ = mark;
  spaceFilter_ = space;
}

double AfskDemodulator::BitNoise() const {
  return std::round(samplesPerBit_) * watch_.NoisePerSample();
}

double AfskDemodulator::MeanBitEnergy(std::int64_t from, std::int64_t to) const {
  double total = 0.0;
  std::int64_t count = 0;
  for (std::int64_t i = std::max<std::int64_t>(from, 0); i <= to; ++i, ++count) {
    total += std::max(history_.Mark(i), history_.Space(i));
  }
  return count == 0 ? 0.0 : total / static_cast<double>(count);
}

double AfskDemodulator::MeanWindowEnergy(std::int64_t from, std::int64_t to) const {
  double total = 0.0;
  std::int64_t count = 0;
  for (std::int64_t i = std::max<std::int64_t>(from, 0); i <= to; ++i, ++count) {
    total += static_cast<double>(history_.Mark(i)) + history_.Space(i);
  }
  return count == 0 ? 0.0 : total / static_cast<double>(count);
}

bool AfskDemodulator::SquelchOpen() const {
  return watch_.SignalPresent() && !TonesTakenOut();
}

bool AfskDemodulator::BesideTheTones(double hertz) const {
  const double reach = kBesideBauds * setup_.frame.baud;
  return std::abs(hertz - markOffset_ - watch_.Offset()) > reach &&
         std::abs(hertz - spaceOffset_ - watch_.Offset()) > reach;
}

bool AfskDemodulator::TonesTakenOut() const {
  // Steady carriers on both tones at once, taken out: what is left at the tones is what the
  // notch leaves of them, no station (one that keys there is let go).
  const double reach = kTakenOutBauds * setup_.frame.baud;
  bool mark = false;
  bool space = false;
  for (const double carrier : notch_.Carriers()) {
    mark = mark || std::abs(carrier - markOffset_ - watch_.Offset()) < reach;
    space = space || std::abs(carrier - spaceOffset_ - watch_.Offset()) < reach;
  }
  return mark && space;
}

void AfskDemodulator::SquelchChanged() {
  open_ = SquelchOpen();
  const std::int64_t now = history_.Newest();
  if (!open_) {
    limit_ = now;
    return;
  }
  limit_ = std::numeric_limits<std::int64_t>::max();
  const auto lookBack = static_cast<std::int64_t>(kLookBackSeconds * converter_.OutputRate());
  std::int64_t from = std::max<std::int64_t>(0, now - lookBack);
  const auto keyedBack = static_cast<std::int64_t>(kKeyedBackSeconds * converter_.OutputRate());
  const bool keyed = now - keyedFrom_ <= keyedBack;
  if (keyed) from = std::min(from, std::max<std::int64_t>({0, keyedFrom_, decodedTo_}));
  Replay(keyed ? from : std::max(from, sync_.Position()));
  const std::int64_t onset = Onset(from, now);
  if (sync_.Position() < onset) {
    // A new signal, perhaps at another rate.
    sync_.Restart(onset);
    sync_.Forget();
  } else if (keyed && std::max(onset, decodedTo_) < sync_.Position()) {
    // Its first characters came while its mark was taken out: looked for again.
    sync_.Restart(std::max(onset, decodedTo_));
  }
  const double noise = BitNoise();
  // The levels from the signal's own windows, from where it begins: the noise before it would
  // pull them down, and through a receiver's narrow filter that noise, so taken for the level
  // of a first character, lets one of its own through.
  ResetLevels(noise, MeanBitEnergy(std::max(from, onset), now) - noise);
}

std::int64_t AfskDemodulator::Onset(std::int64_t from, std::int64_t now) const {
  // Back from now in half bits while each bit window holds clearly more than noise alone:
  // where the signal began, so that no character is looked for in the noise before it.
  // ... and clearly more than a small share of what the signal holds now: the noise through a
  // receiver's narrow filter stands above the band the noise floor is taken from, yet far below
  // a signal strong enough to fill that filter.
  const double floor = std::max(
      kOnsetEnergy * 2.0 * BitNoise(),
      kOnsetShare *
          MeanWindowEnergy(now - std::llround(kOnsetSignalSeconds * converter_.OutputRate()), now));
  const auto step = static_cast<std::int64_t>(std::max(1.0, samplesPerBit_ / 2.0));
  // A window of little energy within a signal (a bit's noise, a transition): not the edge
  // unless the window a bit later, which it does not overlap, holds little as well.
  std::int64_t onset = now;
  unsigned lows = 0;  // the windows looked at, half a bit apart, the latest first: 1 where low
  for (std::int64_t i = now; i >= from; i -= step) {
    const bool low = static_cast<double>(history_.Mark(i)) + history_.Space(i) < floor;
    lows = (lows << 1) | (low ? 1U : 0U);
    if (low && (lows & 4U) != 0) break;
    if (!low) onset = i;
  }
  // The window that ends there began a bit earlier.
  return onset - static_cast<std::int64_t>(std::lround(samplesPerBit_));
}

void AfskDemodulator::Decode() {
  const CharacterSync::Gate gate{.limit = limit_,
                                 .minimumEnergy = kCharacterEnergy * 2.0 * BitNoise(),
                                 .signalShare = kSignalShare};
  while (auto found = sync_.Next(history_, levels_, gate)) Accept(*found);
  if (LevelsLost()) {
    while (auto found = sync_.Next(history_, levels_, gate)) Accept(*found);
  }
}

void AfskDemodulator::ResetLevels(double noise, double signal) {
  levels_.Reset(noise, signal);
  levelsNoise_ = noise;
  resetNoise_ = noise;
}

void AfskDemodulator::FollowBand() {
  // A receiver's gain control after a crash takes the signal and the noise down together by
  // tens of decibels and brings them back over a second: far faster than the levels learn
  // from characters, and no character is likely with levels that far off. A fade of the
  // signal leaves the floor where it was.
  const double noise = BitNoise();
  if (!open_ || levelsNoise_ <= 0.0 || noise <= 0.0) return;
  // Back up no further than where the levels were learned: a burst of noise stands in the
  // floor's average for a while after it, and the signal does not rise with it.
  const double ratio = std::min(noise, resetNoise_) / levelsNoise_;
  if (ratio < kBandStep && ratio > 1.0 / kBandStep) return;
  levels_.Scale(ratio);
  levelsNoise_ *= ratio;
}

bool AfskDemodulator::LevelsLost() {
  // Characters read with a wrong framing (a start lost in the noise, a carrier not yet taken
  // out) teach the levels wrong values: a tone's level falls towards its noise, and with levels
  // that say the signal is weak no character is likely enough to be taken, so the levels learn
  // nothing again. Nothing taken for a while with the squelch open and the levels far below
  // what the bits hold: the levels are learned again from there, as where the squelch opens,
  // and the characters since are looked for with them.
  const std::int64_t now = history_.Newest();
  const auto span = static_cast<std::int64_t>(kRelearnSeconds * converter_.OutputRate());
  if (!open_ || sync_.Position() - std::max(decodedTo_, relearnedAt_) < span) return false;
  const double noise = BitNoise();
  const double signal = MeanBitEnergy(now - span, now) - noise;
  relearnedAt_ = now;
  if (levels_.SignalEnergy() >= kLostLevels * signal) return false;
  ResetLevels(noise, signal);
  sync_.Restart(std::max(decodedTo_, now - span));
  sync_.Forget();
  return true;
}

void AfskDemodulator::Accept(const FoundCharacter& found) {
  bytes_.push_back(found.byte);
  decodedTo_ = found.frame.ends[static_cast<std::size_t>(found.frame.windows - 1)];
  // The character's own bits, as decided, teach the levels; the mark before it was the last
  // character's. Not those of one whose stop bit held space: they were perhaps not its bits.
  if (!found.framed || found.faded) return;
  for (int window = 1; window < found.frame.windows; ++window) {
    const auto slot = static_cast<std::size_t>(window);
    const std::int64_t end = found.frame.ends[slot];
    levels_.Learn(history_.Mark(end), history_.Space(end), found.frame.marks[slot] ? 1.0 : 0.0);
  }
}

}  // namespace stentor
