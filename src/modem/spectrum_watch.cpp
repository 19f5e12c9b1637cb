#include "modem/spectrum_watch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "modem/fft.h"

namespace stentor {
namespace {

constexpr double kTransformSeconds = 0.3;
constexpr double kFastSeconds = 0.25;
constexpr double kSlowSeconds = 2.0;
constexpr double kLobeBauds = 0.6;  // half width of a tone's lobe, in multiples of the rate
// Tone lobes are weighed by a bell of this width (in lobe half widths), so that a steady tone
// is placed to a fraction of a bin rather than anywhere within a lobe.
constexpr double kBellWidth = 0.5;
// While a signal is there, a place a shift away that holds this times the power means the
// tones were taken the wrong way round (one tone alone cannot tell which it is).
constexpr double kSwapRatio = 1.5;
// While a signal is there, a pair of tones elsewhere this times stronger is taken instead.
constexpr double kElsewhereRatio = 3.0;
constexpr int kElsewhereEvery = 4;  // transforms: a third of a second
constexpr double kNoFloor = 1e-20;  // digital silence: no signal
constexpr double kReturnSeconds = 10.0;
constexpr double kFollowRange = 8.0;   // Hz searched either side while a signal is there
constexpr double kFollowStep = 1.5;    // Hz the offset may move per transform then
constexpr double kOpenRatio = 1.9;     // on the short average, twice running
constexpr double kSteadyOffset = 5.0;  // Hz the tones may move between those two
constexpr double kToneSeen = 1.5;      // each tone's lobe over the floor, to open
constexpr double kCloseRatio = 1.25;   // on the last transform alone, twice running
// A station that retunes by more than the follow range (a nudge of its dial, a split-tone station)
// is gone from the short average where it was, which holds under this share of what the long one
// does there, while a keyed pair this times stronger, both its tones seen, stands elsewhere in
// the short average: the tones have moved there.
constexpr double kMovedShare = 0.5;
constexpr double kMovedRatio = 2.0;
// The short average holding this times what the last transform does: it holds a signal that
// has gone.
constexpr double kStaleRatio = 1.5;
// To open, the tones' lobes hold this times what they would hold this many rates away.
constexpr double kSharpRatio = 2.0;
constexpr double kAwayBauds = 2.0;
// ... and, for tones this many rates apart or more, this times what lies halfway between them
// (one lobe's worth of bins, whose noise varies more than the pair's).
constexpr double kApartBauds = 3.0;
constexpr double kBetweenRatio = 2.5;
// A tone whose energy, one bit at a time over the last kSteadyBits (a character and a half),
// neither falls under kDrop of its median nor rises over 1/kDrop of it in any of them is a
// steady line, no keyed tone: in every character at least one bit (the one that holds most of
// the start bit) drops so at the mark, and one (in the stop bit) at the space; a tone sent in
// few of the bits rises so in those. Noise alone drops in about one bit in four. Short,
// so that a carrier that came up a moment ago (the band's power has risen, the tone finder
// would take it for a tone) is told as soon as the spectrum holds it.
constexpr std::size_t kSteadyBits = 12;
constexpr double kDrop = 0.4;
// What lies there is taken as the median of the bins, which for noise in the short average
// runs about this much under their mean.
constexpr double kMedianToMean = 1.1;
// A bin of the floor this times the median of the bins this many either side of it (the
// median scaled to their mean) holds a line (a carrier), not noise.
constexpr double kLineRatio = 4.0;
constexpr int kLineReach = 6;
// A keyed signal's two tones take turns: from one bit to the next, where one rises the other
// falls. Noise holds them apart (through a receiver's narrow filter as much as the tones
// would, at 75 and 100 baud, where a signal fills that filter's band), speech and music raise
// and lower them together. How the two tones' energies in one-bit windows change over one bit
// is correlated over the last bits of each span: to open, at least this share of what tones
// as strong as the lobes show would give, over one of the spans (the shorter open on a clear
// signal soon, the longer on a weak one).
constexpr std::array<std::size_t, 3> kTurnBits{24, 48, 96};
constexpr double kTurnShare = 0.5;
// ... or this many times the root of the bits' number under 0, if that asks less: noise alone
// gives that about once in a few hundred spans.
constexpr double kTurnDeviations = 2.5;
// Open, with both tones there, the squelch closes on tones that over the longest span do not
// take turns at all.
constexpr double kUntimely = 0.0;
constexpr int kTurnLookEvery = 4;  // transforms
// To open with both tones there, their newest bits must not show them rising and falling
// together by more than this many times the root of the bits' number over 0 (noise gives that
// about one time in six): music and speech do, and a signal's fall where it has just ended; a
// keyed signal, new or come out of a fade, does not.
constexpr double kTogetherDeviations = 1.0;

// Two doubles side by side in one register: the compiler's vector type, whose arithmetic is
// one instruction for both, each lane worked out as a double alone would be.
using TwoDoubles = double __attribute__((vector_size(16)));

std::size_t PowerOfTwoAtLeast(double value) {
  std::size_t size = 16;
  while (static_cast<double>(size) < value) size <<= 1;
  return size;
}

}  // namespace

SpectrumWatch::SpectrumWatch(const Setup& setup)
    : setup_(setup),
      size_(PowerOfTwoAtLeast(setup.sampleRate * kTransformSeconds)),
      hop_(size_ / 4),
      binWidth_(setup.sampleRate / static_cast<double>(size_)),
      lobeBins_(kLobeBauds * setup.baud / binWidth_),
      window_(size_),
      transform_(size_),
      twiddles_(FftTwiddles(size_)),
      input_(size_),
      bitSamples_(
          static_cast<std::size_t>(std::max(4.0, std::round(setup.sampleRate / setup.baud)))),
      recent_(std::max(kSteadyBits, kTurnBits.back() + 1) * bitSamples_),
      latest_(size_),
      fast_(size_),
      slow_(size_) {
  for (std::size_t i = 0; i < size_; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                          static_cast<double>(size_));
    window_[i] = static_cast<float>(w);
    windowPower_ += w * w;
  }
  bellReach_ = static_cast<int>(std::ceil((setup_.searchRange + kFollowRange) / binWidth_)) + 2;
  for (int k = -bellReach_; k <= bellReach_; ++k) {
    markBells_.push_back(BellAt(setup_.markOffset / binWidth_ + k));
    spaceBells_.push_back(BellAt(setup_.spaceOffset / binWidth_ + k));
  }
}

bool SpectrumWatch::Push(std::complex<float> sample) {
  input_[position_] = sample;
  position_ = position_ + 1 == size_ ? 0 : position_ + 1;
  filled_ = std::min(filled_ + 1, size_);
  recent_[recentPosition_] = sample;
  recentPosition_ = recentPosition_ + 1 == recent_.size() ? 0 : recentPosition_ + 1;
  recentFilled_ = std::min(recentFilled_ + 1, recent_.size());
  turnFilled_ = std::min(turnFilled_ + 1, recent_.size());
  if (++sinceAnalysis_ < hop_ || filled_ < size_) return false;
  sinceAnalysis_ = 0;
  Analyse();
  return true;
}

void SpectrumWatch::Forget(bool turnsSeen) {
  filled_ = 0;
  recentFilled_ = 0;
  if (!turnsSeen) turnFilled_ = 0;
  sinceAnalysis_ = 0;
  floor_ = 0.0;
  present_ = false;
  rising_ = 0;
  fading_ = 0;
  untimely_ = 0;
  sinceHeld_ = 1e9;
}

void SpectrumWatch::Analyse() {
  // The samples oldest first: from the oldest to the end of the ring, then from its start.
  const std::size_t older = size_ - position_;
  for (std::size_t i = 0; i < older; ++i) transform_[i] = input_[position_ + i] * window_[i];
  for (std::size_t i = older; i < size_; ++i) transform_[i] = input_[i - older] * window_[i];
  Fft(transform_, twiddles_);
  for (std::size_t i = 0; i < size_; ++i) latest_[i] = std::norm(transform_[i]);
  const double hopSeconds = static_cast<double>(hop_) / setup_.sampleRate;
  const bool first = floor_ == 0.0;
  Average(fast_, first ? 1.0 : std::min(1.0, hopSeconds / kFastSeconds));
  if (!present_) {
    slow_ = fast_;
    slowCount_ = kFastSeconds / hopSeconds;
  } else {
    slowCount_ = std::min(slowCount_ + 1.0, kSlowSeconds / hopSeconds);
    Average(slow_, 1.0 / slowCount_);
  }
  const double range = setup_.searchRange / binWidth_;
  const double current = offset_ / binWidth_;
  floor_ = FloorPower();
  const double flooredAt = offset_;
  if (present_) {
    Follow(current);
  } else {
    // A signal that faded a moment ago is looked for where it was, unless a pair of tones
    // much stronger has come up elsewhere: another station began to send.
    const double found = Search(-range, range, true);
    const bool stronger =
        PairPower(fast_, found) > kElsewhereRatio * PairPower(fast_, heldOffset_ / binWidth_);
    const double candidate = Returning() && !stronger ? heldOffset_ : found * binWidth_;
    // Not onto a pair with a steady line for one of its tones: a carrier that has come up and
    // is not yet taken out would be taken for the mark or the space.
    if (std::abs(candidate - offset_) < kSteadyOffset || Keyed(candidate)) offset_ = candidate;
  }
  if (offset_ != flooredAt) floor_ = FloorPower();  // the floor beside the tones' new place
  noisePerSample_ = floor_ / windowPower_;
  UpdatePresence();
}

bool SpectrumWatch::Returning() const {
  // A signal that faded out a moment ago comes back where it was, and may come back with one
  // tone only (the other still faded).
  return confirmed_ &&
         sinceHeld_ < kReturnSeconds * setup_.sampleRate / static_cast<double>(hop_) &&
         floor_ > kNoFloor && LobePower(fast_, heldOffset_ / binWidth_) >= kOpenRatio * floor_;
}

void SpectrumWatch::Follow(double currentBins) {
  const double range = setup_.searchRange / binWidth_;
  const double shift = std::abs(setup_.spaceOffset - setup_.markOffset) / binWidth_;
  const double here = LobePower(slow_, currentBins);
  for (const double swapped : {currentBins - shift, currentBins + shift}) {
    if (std::abs(swapped) > range || LobePower(slow_, swapped) < kSwapRatio * here ||
        !Keyed(swapped * binWidth_)) {
      continue;
    }
    offset_ = swapped * binWidth_;
    return;
  }
  if (Moved(currentBins)) return;
  // A pair of tones much stronger elsewhere: another signal has come up, or these were
  // never the tones. Looked for over the whole range every few transforms only: the long
  // average it is looked for in takes seconds to show such a pair.
  sinceElsewhere_ = (sinceElsewhere_ + 1) % kElsewhereEvery;
  if (sinceElsewhere_ == 0) {
    const double elsewhere = Search(-range, range, true);
    if (PairPower(slow_, elsewhere) > kElsewhereRatio * PairPower(slow_, currentBins) &&
        Keyed(elsewhere * binWidth_)) {
      offset_ = elsewhere * binWidth_;
      return;
    }
  }
  const double follow = kFollowRange / binWidth_;
  const double found = Search(currentBins - follow, currentBins + follow, false) * binWidth_;
  offset_ = std::clamp(offset_ + std::clamp(found - offset_, -kFollowStep, kFollowStep),
                       -setup_.searchRange, setup_.searchRange);
}

bool SpectrumWatch::Moved(double currentBins) {
  const double range = setup_.searchRange / binWidth_;
  if (LobePower(fast_, currentBins) >= kMovedShare * LobePower(slow_, currentBins)) return false;
  const double found = Search(fast_, -range, range, true);
  const auto [mark, space] = Lobes(fast_, found);
  if (std::abs(found - currentBins) * binWidth_ <= kFollowRange ||
      PairPower(fast_, found) <= kMovedRatio * PairPower(fast_, currentBins) ||
      std::min(mark, space) < kToneSeen * floor_ || !Keyed(found * binWidth_)) {
    return false;
  }
  // The long average still holds the tones where they were: it starts again from the short.
  offset_ = found * binWidth_;
  slow_ = fast_;
  slowCount_ = kFastSeconds / (static_cast<double>(hop_) / setup_.sampleRate);
  return true;
}

void SpectrumWatch::Average(std::vector<float>& spectrum, double weight) const {
  for (std::size_t i = 0; i < size_; ++i) {
    spectrum[i] += static_cast<float>(weight * (latest_[i] - spectrum[i]));
  }
}

std::size_t SpectrumWatch::BinOf(int bin) const {
  // The size is a power of two: the remainder that wraps a negative bin to the top.
  return static_cast<std::size_t>(bin) & (size_ - 1);
}

double SpectrumWatch::BellWeight(int bin, double centreBins) const {
  const double spread = kBellWidth * lobeBins_;
  const double distance = (bin - centreBins) / spread;
  return std::exp(-0.5 * distance * distance);
}

SpectrumWatch::Bell SpectrumWatch::BellAt(double centreBins) const {
  Bell bell;
  bell.first = static_cast<int>(std::floor(centreBins - lobeBins_));
  const auto last = static_cast<int>(std::ceil(centreBins + lobeBins_));
  for (int bin = bell.first; bin <= last; ++bin) {
    bell.weights.push_back(BellWeight(bin, centreBins));
    bell.sum += bell.weights.back();
  }
  return bell;
}

double SpectrumWatch::ToneLobe(const std::vector<float>& spectrum, double centreBins) const {
  double total = 0.0;
  double weights = 0.0;
  const auto first = static_cast<int>(std::floor(centreBins - lobeBins_));
  const auto last = static_cast<int>(std::ceil(centreBins + lobeBins_));
  for (int bin = first; bin <= last; ++bin) {
    const double weight = BellWeight(bin, centreBins);
    total += weight * spectrum[BinOf(bin)];
    weights += weight;
  }
  return total / weights;
}

double SpectrumWatch::ToneLobe(const std::vector<float>& spectrum, const Bell& bell) const {
  // The bins in order from the first, wrapping from the top of the transform to its bottom:
  // those up to the top, then the rest from the bottom.
  double total = 0.0;
  const std::size_t first = BinOf(bell.first);
  const std::size_t count = bell.weights.size();
  const std::size_t before = std::min(count, size_ - first);
  const double* weights = bell.weights.data();
  const float* bins = spectrum.data() + first;
  for (std::size_t i = 0; i < before; ++i) total += weights[i] * bins[i];
  for (std::size_t i = before; i < count; ++i) total += weights[i] * spectrum[i - before];
  return total / bell.sum;
}

std::pair<double, double> SpectrumWatch::ToneLobes(const std::vector<float>& spectrum,
                                                   const Bell& mark, const Bell& space) const {
  // Where neither bell wraps, the two sums go along side by side (each added up in its own
  // order, as ToneLobe adds it up): one waits less on the other's additions.
  const std::size_t markFirst = BinOf(mark.first);
  const std::size_t spaceFirst = BinOf(space.first);
  const std::size_t markCount = mark.weights.size();
  const std::size_t spaceCount = space.weights.size();
  if (markFirst + markCount > size_ || spaceFirst + spaceCount > size_) {
    return {ToneLobe(spectrum, mark), ToneLobe(spectrum, space)};
  }
  const float* markBins = spectrum.data() + markFirst;
  const float* spaceBins = spectrum.data() + spaceFirst;
  const double* markWeights = mark.weights.data();
  const double* spaceWeights = space.weights.data();
  double markTotal = 0.0;
  double spaceTotal = 0.0;
  const std::size_t both = std::min(markCount, spaceCount);
  for (std::size_t i = 0; i < both; ++i) {
    markTotal += markWeights[i] * markBins[i];
    spaceTotal += spaceWeights[i] * spaceBins[i];
  }
  for (std::size_t i = both; i < markCount; ++i) markTotal += markWeights[i] * markBins[i];
  for (std::size_t i = both; i < spaceCount; ++i) spaceTotal += spaceWeights[i] * spaceBins[i];
  return {markTotal / mark.sum, spaceTotal / space.sum};
}

std::pair<double, double> SpectrumWatch::Lobes(const std::vector<float>& spectrum,
                                               double offsetBins) const {
  if (offsetBins == std::floor(offsetBins) && std::abs(offsetBins) <= bellReach_) {
    const auto kept = static_cast<std::size_t>(static_cast<int>(offsetBins) + bellReach_);
    return ToneLobes(spectrum, markBells_[kept], spaceBells_[kept]);
  }
  const auto kept = std::find_if(between_.begin(), between_.end(), [&](const BellPair& pair) {
    return pair.offsetBins == offsetBins;
  });
  if (kept != between_.end()) return ToneLobes(spectrum, kept->mark, kept->space);
  BellPair& pair = between_[betweenNext_];
  betweenNext_ = (betweenNext_ + 1) % between_.size();
  pair = {.offsetBins = offsetBins,
          .mark = BellAt(setup_.markOffset / binWidth_ + offsetBins),
          .space = BellAt(setup_.spaceOffset / binWidth_ + offsetBins)};
  return ToneLobes(spectrum, pair.mark, pair.space);
}

double SpectrumWatch::LobePower(const std::vector<float>& spectrum, double offsetBins) const {
  const auto [mark, space] = Lobes(spectrum, offsetBins);
  return (mark + space) / 2.0;
}

double SpectrumWatch::PairPower(const std::vector<float>& spectrum, double offsetBins) const {
  // Both tones count the more when both are there: one tone alone cannot tell whether it is
  // the mark or the space.
  const auto [mark, space] = Lobes(spectrum, offsetBins);
  return mark + space + 2.0 * std::min(mark, space);
}

bool SpectrumWatch::PairBeyond(const std::vector<float>& spectrum, double ratio) const {
  // One tone of a station beyond the range, with the noise or a sideband beside it a shift
  // away, makes a pair inside it: its own pair, a shift on, is the stronger (the tones of a
  // station just beyond are found a little weaker, at the edge of the band watched).
  const double range = setup_.searchRange / binWidth_;
  const double shift = std::abs(setup_.spaceOffset - setup_.markOffset) / binWidth_;
  const double here = offset_ / binWidth_;
  const double power = PairPower(spectrum, here);
  for (const double beyond : {here - shift, here + shift}) {
    if (std::abs(beyond) > range && PairPower(spectrum, beyond) > ratio * power) return true;
  }
  return false;
}

double SpectrumWatch::Search(double fromBins, double toBins, bool pairs) const {
  return Search(present_ ? slow_ : fast_, fromBins, toBins, pairs);
}

double SpectrumWatch::Search(const std::vector<float>& spectrum, double fromBins, double toBins,
                             bool pairs) const {
  const auto power = [&](double offsetBins) {
    return pairs ? PairPower(spectrum, offsetBins) : LobePower(spectrum, offsetBins);
  };
  const int first = static_cast<int>(std::ceil(fromBins));
  const int last = static_cast<int>(std::floor(toBins));
  int best = first;
  double bestPower = -1.0;
  for (int k = first; k <= last; ++k) {
    const double p = power(k);
    if (p > bestPower) {
      bestPower = p;
      best = k;
    }
  }
  if (best == first || best == last) return best;
  // The peak between whole bins, from a parabola through the best and its neighbours.
  const double before = power(best - 1);
  const double after = power(best + 1);
  const double bend = before - 2.0 * bestPower + after;
  if (bend >= 0.0) return best;
  return best + std::clamp(0.5 * (before - after) / bend, -0.5, 0.5);
}

double SpectrumWatch::FloorPower() const {
  const double edge = setup_.flatEdge / binWidth_;
  const double guard = lobeBins_ + setup_.baud / binWidth_;
  const double mark = setup_.markOffset / binWidth_ + offset_ / binWidth_;
  const double space = setup_.spaceOffset / binWidth_ + offset_ / binWidth_;
  std::vector<int> bins;
  double total = 0.0;
  for (int bin = -static_cast<int>(edge); bin <= static_cast<int>(edge); ++bin) {
    if (std::abs(bin - mark) <= guard || std::abs(bin - space) <= guard) continue;
    bins.push_back(bin);
    total += fast_[BinOf(bin)];
  }
  if (bins.empty()) return 0.0;
  // A carrier not yet taken out is a narrow line far above the bins around it, no noise: the
  // bins well above the mean are looked at closely.
  const double mean = total / static_cast<double>(bins.size());
  auto count = static_cast<double>(bins.size());
  for (const int bin : bins) {
    const float power = fast_[BinOf(bin)];
    if (power <= kLineRatio / 2.0 * mean || !LineAt(bin)) continue;
    total -= power;
    count -= 1.0;
  }
  return count == 0.0 ? 0.0 : total / count;
}

bool SpectrumWatch::LineAt(int bin) const {
  std::array<float, 2 * kLineReach + 1> around{};
  for (int k = -kLineReach; k <= kLineReach; ++k) {
    around[static_cast<std::size_t>(k + kLineReach)] = fast_[BinOf(bin + k)];
  }
  const auto middle = around.begin() + kLineReach;
  std::nth_element(around.begin(), middle, around.end());
  return fast_[BinOf(bin)] > kLineRatio * kMedianToMean * *middle;
}

double SpectrumWatch::Background(const std::vector<float>& spectrum, double centreBins) const {
  // The median: a carrier holds a few bins of the lobe's span, the noise all of them.
  const auto first = static_cast<int>(std::floor(centreBins - lobeBins_));
  const auto last = static_cast<int>(std::ceil(centreBins + lobeBins_));
  std::vector<float> bins;
  for (int bin = first; bin <= last; ++bin) bins.push_back(spectrum[BinOf(bin)]);
  const auto middle = bins.begin() + static_cast<std::ptrdiff_t>(bins.size() / 2);
  std::nth_element(bins.begin(), middle, bins.end());
  return kMedianToMean * *middle;
}

bool SpectrumWatch::Sharp(const std::vector<float>& spectrum) const {
  // A signal's tones stand where they are and drop a little way off, and between two tones
  // well apart lie only their keying sidebands; noise that a receiver's narrow filter shapes
  // into a hump around the tones is about as strong there, and a steep filter's passband holds
  // it as high between the tones as at them. What lies there is measured around any narrow
  // line: a carrier there, not yet taken out, is no such noise.
  const double here = offset_ / binWidth_;
  const double away = kAwayBauds * setup_.baud / binWidth_;
  const double tones = LobePower(spectrum, here);
  double beside = 0.0;
  for (const double tone : {setup_.markOffset, setup_.spaceOffset}) {
    for (const double side : {-away, away})
      beside += Background(spectrum, tone / binWidth_ + here + side);
  }
  if (tones < kSharpRatio * beside / 4.0) return false;
  const double shift = std::abs(setup_.spaceOffset - setup_.markOffset);
  return shift < kApartBauds * setup_.baud || tones >= kBetweenRatio * Background(spectrum, here);
}

bool SpectrumWatch::Keyed(double offset) const {
  return !SteadyLine(setup_.markOffset + offset) && !SteadyLine(setup_.spaceOffset + offset);
}

bool SpectrumWatch::SteadyLine(double frequency) const {
  const std::size_t bits = kSteadyBits;
  if (recentFilled_ < bits * bitSamples_) return false;
  // Each bit's mean at the frequency, the newest bits' (those seen), oldest first.
  const std::size_t size = recent_.size();
  const std::size_t first = (recentPosition_ + size - bits * bitSamples_) % size;
  const double step = -2.0 * std::numbers::pi * frequency / setup_.sampleRate;
  const std::complex<double> turn = std::polar(1.0, step);
  std::complex<double> phasor{1.0, 0.0};
  std::array<double, kSteadyBits> energies{};
  for (std::size_t bit = 0; bit < bits; ++bit) {
    std::complex<double> sum{};
    for (std::size_t i = 0; i < bitSamples_; ++i) {
      sum += std::complex<double>(recent_[(first + bit * bitSamples_ + i) % size]) * phasor;
      phasor *= turn;
    }
    phasor /= std::abs(phasor);
    energies[bit] = std::norm(sum);
  }
  std::array<double, kSteadyBits> sorted = energies;
  const auto middle = static_cast<std::ptrdiff_t>(bits / 2);
  std::nth_element(sorted.begin(), sorted.begin() + middle, sorted.end());
  const double median = sorted[static_cast<std::size_t>(middle)];
  if (median <= kNoFloor) return false;
  // Steady both ways: a tone left out of most of the bits holds its own leakage steadily, but
  // rises far above it in the bits it is sent in; a line does neither.
  const auto unsteady = std::count_if(energies.begin(), energies.end(), [&](double e) {
    return e < kDrop * median || kDrop * e > median;
  });
  return unsteady == 0;
}

void SpectrumWatch::ToneWindows(double offset) const {
  // Sums over half bits, each tone's in one phase from the oldest on, so that two neighbours
  // add to the sum of the bit window they make up.
  const std::size_t half = std::max<std::size_t>(1, bitSamples_ / 2);
  const std::size_t halves = std::min(turnFilled_, (kTurnBits.back() + 1) * bitSamples_) / half;
  const std::size_t size = recent_.size();
  const std::size_t first = (recentPosition_ + size - halves * half) % size;
  turnMark_.clear();
  turnSpace_.clear();
  std::complex<double> previousMark{};
  std::complex<double> previousSpace{};
  const std::complex<double> markTurn =
      std::polar(1.0, -2.0 * std::numbers::pi * (setup_.markOffset + offset) / setup_.sampleRate);
  const std::complex<double> spaceTurn =
      std::polar(1.0, -2.0 * std::numbers::pi * (setup_.spaceOffset + offset) / setup_.sampleRate);
  std::complex<double> markPhasor{1.0, 0.0};
  std::complex<double> spacePhasor{1.0, 0.0};
  // The two tones side by side, the mark's in the first lane and the space's in the second of
  // the compiler's vectors: each lane worked out as std::complex forms the product, without
  // its checks for infinite parts (none can arise: the samples are finite and the phasors stay
  // on the unit circle).
  const TwoDoubles turnRe = {markTurn.real(), spaceTurn.real()};
  const TwoDoubles turnIm = {markTurn.imag(), spaceTurn.imag()};
  for (std::size_t k = 0; k < halves; ++k) {
    TwoDoubles sumRe = {0.0, 0.0};
    TwoDoubles sumIm = {0.0, 0.0};
    TwoDoubles phasorRe = {markPhasor.real(), spacePhasor.real()};
    TwoDoubles phasorIm = {markPhasor.imag(), spacePhasor.imag()};
    std::size_t at = (first + k * half) % size;
    for (std::size_t i = 0; i < half; ++i) {
      const double re = recent_[at].real();
      const double im = recent_[at].imag();
      at = at + 1 == size ? 0 : at + 1;
      sumRe += re * phasorRe - im * phasorIm;
      sumIm += re * phasorIm + im * phasorRe;
      const TwoDoubles nextRe = phasorRe * turnRe - phasorIm * turnIm;
      phasorIm = phasorRe * turnIm + phasorIm * turnRe;
      phasorRe = nextRe;
    }
    const std::complex<double> mark(sumRe[0], sumIm[0]);
    const std::complex<double> space(sumRe[1], sumIm[1]);
    markPhasor = {phasorRe[0], phasorIm[0]};
    spacePhasor = {phasorRe[1], phasorIm[1]};
    markPhasor /= std::abs(markPhasor);
    spacePhasor /= std::abs(spacePhasor);
    if (k > 0) {
      turnMark_.push_back(std::norm(mark + previousMark));
      turnSpace_.push_back(std::norm(space + previousSpace));
    }
    previousMark = mark;
    previousSpace = space;
  }
}

double SpectrumWatch::TurnCorrelation(std::size_t bits) const {
  // The windows are half a bit apart: each window's change over one bit is against the window
  // two before it.
  const std::size_t windows = turnMark_.size();
  if (windows < 2 * bits) return 0.0;
  double sumMark = 0.0, sumSpace = 0.0, squaresMark = 0.0, squaresSpace = 0.0, products = 0.0;
  double count = 0.0;
  for (std::size_t k = windows - 2 * bits + 2; k < windows; ++k) {
    const double mark = turnMark_[k] - turnMark_[k - 2];
    const double space = turnSpace_[k] - turnSpace_[k - 2];
    sumMark += mark;
    sumSpace += space;
    squaresMark += mark * mark;
    squaresSpace += space * space;
    products += mark * space;
    count += 1.0;
  }
  const double varianceMark = squaresMark - sumMark * sumMark / count;
  const double varianceSpace = squaresSpace - sumSpace * sumSpace / count;
  if (varianceMark <= 0.0 || varianceSpace <= 0.0) return 0.0;
  return (products - sumMark * sumSpace / count) / std::sqrt(varianceMark * varianceSpace);
}

double SpectrumWatch::ExpectedTurns(double mark, double space) const {
  // Each tone's energy a bit over the noise's, as the lobes show it; for two tones that take
  // turns at those strengths, the correlation of their changes is about minus the product of
  // s / (s + 2) for each.
  const auto share = [&](double lobe) {
    const double strength = std::max(lobe / floor_ - 1.0, 0.0);
    return strength / (strength + 2.0);
  };
  return -share(mark) * share(space);
}

bool SpectrumWatch::Untimely(double mark, double space) const {
  // Both tones there, and over the longest span they do not take turns at all: what holds the
  // squelch open is no keyed signal.
  if (std::min(mark, space) < kToneSeen * floor_) return false;
  ToneWindows(offset_);
  if (turnMark_.size() < 2 * kTurnBits.back()) return false;
  return TurnCorrelation(kTurnBits.back()) > kUntimely;
}

bool SpectrumWatch::Together() const {
  ToneWindows(offset_);
  const std::size_t bits = kTurnBits.front();
  if (turnMark_.size() < 2 * bits) return false;
  return TurnCorrelation(bits) > kTogetherDeviations / std::sqrt(static_cast<double>(bits));
}

bool SpectrumWatch::Confirms(double mark, double space) const {
  // Bits all taken since the squelch opened, over the shortest span, as clearly as to open.
  const std::size_t bits = kTurnBits.front();
  if (std::min(mark, space) < kToneSeen * floor_ ||
      static_cast<double>(openFor_ * hop_) < static_cast<double>(bits * bitSamples_)) {
    return false;
  }
  ToneWindows(offset_);
  if (turnMark_.size() < 2 * bits) return false;
  return TurnCorrelation(bits) < WantedTurns(ExpectedTurns(mark, space), bits, false);
}

double SpectrumWatch::WantedTurns(double expected, std::size_t bits, bool onlyShortest) {
  const double share = kTurnShare * expected;
  const double chance = -kTurnDeviations / std::sqrt(static_cast<double>(bits));
  return onlyShortest ? std::min(share, chance) : std::max(share, chance);
}

bool SpectrumWatch::TakeTurns(double mark, double space, bool newestOnly) const {
  ToneWindows(offset_);
  const double expected = ExpectedTurns(mark, space);
  // Over a short span clearly, and over each longer one there at least half as clearly: what
  // turns with them over a short span only by chance does not over the longer ones.
  // Never more than noise alone gives only by a rare chance over as many bits: through a
  // receiver's narrow filter the band the floor is taken from lies far below the noise at the
  // tones, and the lobes show a weak signal there as a strong one.
  // With only the shortest span seen yet (the start of the audio, a carrier taken out a
  // moment ago), or only the shortest to go on (newestOnly: the longer ones may hold a signal
  // that has gone), nothing longer can show that a chance pass was one: it must then be one
  // that noise alone hardly ever gives as well.
  const bool onlyShortest = newestOnly || turnMark_.size() < 2 * kTurnBits[1];
  bool clearly = false;
  for (const std::size_t bits : kTurnBits) {
    if (turnMark_.size() < 2 * bits || (newestOnly && bits > kTurnBits.front())) break;
    const double correlation = TurnCorrelation(bits);
    const double wanted = WantedTurns(expected, bits, onlyShortest);
    if (clearly && correlation >= wanted / 2.0) return false;
    clearly = clearly || correlation < wanted;
  }
  return clearly;
}

void SpectrumWatch::UpdatePresence() {
  if (floor_ <= kNoFloor) {
    present_ = false;
    rising_ = 0;
    return;
  }
  signalRatio_ = LobePower(fast_, offset_ / binWidth_) / floor_;
  const double latestRatio = LobePower(latest_, offset_ / binWidth_) / floor_;
  const auto [mark, space] = Lobes(fast_, offset_ / binWidth_);
  const bool bothSeen = std::min(mark, space) >= kToneSeen * floor_;
  // The short average rises at once but falls slowly after a strong signal: the last
  // transform alone says when it has gone.
  fading_ = present_ && latestRatio < kCloseRatio ? fading_ + 1 : 0;
  // Whether the tones still take turns, every few transforms: over 96 bits it changes slowly.
  if (!present_) {
    untimely_ = 0;
  } else if (++sinceTurnsLooked_ >= kTurnLookEvery) {
    sinceTurnsLooked_ = 0;
    untimely_ = Untimely(mark, space) ? untimely_ + 1 : 0;
    confirmed_ = confirmed_ || Confirms(mark, space);
  }
  openFor_ = present_ ? openFor_ + 1 : 0;
  if (!present_) {
    const bool steady = std::abs(offset_ - previousOffset_) < kSteadyOffset;
    const bool both = (bothSeen && !PairBeyond(fast_, 1.0)) || Returning();
    // The short average falls slowly after a strong signal (for a second or more): the last
    // transform must show the tones too, or the squelch would open in the pause after a
    // transmission, learn the next one's levels from the noise there and print a character or
    // two; where the average holds far more than the last transform, that transform must show
    // both tones as clearly as the average would.
    const auto [lastMark, lastSpace] = Lobes(latest_, offset_ / binWidth_);
    const bool stale = signalRatio_ > kStaleRatio * latestRatio;
    const bool shown = !stale || (latestRatio >= kOpenRatio &&
                                  std::min(lastMark, lastSpace) >= kToneSeen * floor_);
    const bool there =
        latestRatio >= kCloseRatio && shown && Sharp(fast_) && (!stale || Sharp(latest_));
    // Where both tones are seen, they take turns; one alone (the other faded) cannot show it.
    // Coming back where a signal faded, one tone may come first. Both, they must not rise and
    // fall together in the newest bits: the longer spans may still hold a signal that has just
    // gone (its last mark still in the transform, standing clear), the newest bits its fall.
    // Where the average still holds a signal that has gone, only the newest bits tell what is
    // there now.
    const bool turns = stale ? TakeTurns(mark, space, true)
                             : !Together() && (Returning() || TakeTurns(mark, space, false));
    const bool candidate =
        signalRatio_ >= kOpenRatio && both && there && Keyed(offset_) && (!bothSeen || turns);
    rising_ = !candidate ? 0 : (steady ? rising_ + 1 : 1);
    present_ = rising_ >= 2;
    // A new signal, not one come back: no place to come back to until its tones have taken
    // turns again in bits all taken since it opened (music, a voice, a carrier keyed in Morse
    // may pass the test to open by chance, once).
    if (present_ && !Returning()) confirmed_ = false;
  }
  previousOffset_ = offset_;
  if (fading_ >= 2) {
    // Closed: to open again, the signal must be found twice running again.
    present_ = false;
    fading_ = 0;
    rising_ = 0;
  }
  if (untimely_ >= 2) {
    // Opened on what is no keyed signal: no place to come back to either.
    present_ = false;
    untimely_ = 0;
    rising_ = 0;
    sinceHeld_ = 1e9;
    return;
  }
  if (present_ && PairBeyond(slow_, kSwapRatio)) {
    // Opened on one tone of a station beyond the range while it sent only that tone: it was
    // never a signal here, nor a place to come back to.
    present_ = false;
    rising_ = 0;
    sinceHeld_ = 1e9;
    return;
  }
  if (present_) {
    heldOffset_ = offset_;
    sinceHeld_ = 0.0;
  } else {
    sinceHeld_ += 1.0;
  }
}

}  // namespace stentor
