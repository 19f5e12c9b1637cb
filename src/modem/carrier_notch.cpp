#include "modem/carrier_notch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

#include "modem/fft.h"

namespace stentor {
namespace {

constexpr double kTransformSeconds = 2.0;  // at least
constexpr int kLineBins = 2;               // a line's bins either side of its peak
// A line's mean power per bin over that of its surroundings (out to one baud either side).
constexpr double kLineRatio = 30.0;
// ... and holds at least this share of the band's power: a line far weaker than what the band
// holds does nothing to the tones, and those of a noiseless recording are no carriers (a strong
// carrier's quantisation in the file makes lines at whole fractions of the sample rate, which
// would be taken out where a station's tones come later, and eat them).
constexpr double kLeastShare = 1e-3;
// A bit whose energy at the line is under this share of its level is a drop: at least one bit
// of every character of a keyed tone drops so (the one that holds most of its start bit).
constexpr double kDrop = 0.25;
// The share of a transform's bits that may drop in a carrier (noise on a weak one); a run of
// LTRS, the fewest drops a keyed tone makes, has one in 7.5.
constexpr double kMostDrops = 0.04;
// Over this many bits of looks in a row at a line, this share may drop: a carrier 5 dB above
// the noise in a bit (6% of them), not a run of LTRS as weak (12%, one in 7.5 of its bits and
// the noise's share of the others).
constexpr std::size_t kTallyBits = 340;
constexpr double kTallyMostDrops = 0.08;
constexpr double kHalvesRatio = 0.5;  // the line's level in one half over that in the other
// Let go after this many bits with under kGone of the level in the last kLetGoBits bits: a
// space or a carrier gone, which noise on a carrier that was found is far from.
constexpr double kGone = 0.1;
constexpr int kLetGoDrops = 3;
// A carrier this far above the noise in a bit is let go at the second bit where it has gone:
// noise takes it that far down about once in ten thousand bits (a few times in a long
// contact), twice within kLetGoBits hardly ever.
constexpr double kClearRatio = 16.0;
constexpr int kClearDrops = 2;
constexpr std::uint32_t kLetGoBits = 0xFFFF;
// ... and a weaker one only where the mean of the last kCoherentBits bits' means, in phase,
// holds under this share of its amplitude's energy: noise on a carrier 5 dB above it in a bit
// takes that mean so far down hardly ever (four standard deviations), a station that keys in
// half of those bits at once.
constexpr double kCoherentShare = 0.5;
// The last bits of the transform a carrier is found in where it may have begun to key already
// (as many as it is let go for), and how long after that it is let go for it at most.
constexpr std::int64_t kTailBits = 16;
constexpr double kLevelWeight = 1.0 / 32.0;  // per bit, following a carrier's level
constexpr double kFollowSeconds = 0.05;      // a carrier's amplitude is a mean over this
constexpr std::size_t kMostCarriers = 3;
constexpr double kNearBins = 3.0;
// A quarter of the transform with this times the power of the least of the four before it: a
// carrier may have come up.
constexpr double kRise = 2.0;
constexpr double kTiny = 1e-20;
// A carrier let go has ended where a short window holds under this share of it, in phase.
constexpr double kEndShare = 0.5;

std::size_t PowerOfTwoAtLeast(double value) {
  std::size_t size = 16;
  while (static_cast<double>(size) < value) size <<= 1;
  return size;
}

}  // namespace

CarrierNotch::CarrierNotch(const Setup& setup)
    : setup_(setup),
      size_(PowerOfTwoAtLeast(setup.sampleRate * kTransformSeconds)),
      hop_(size_ / 2),
      bit_(static_cast<std::size_t>(std::max(4.0, std::round(setup.sampleRate / setup.baud)))),
      follow_(1.0 / (kFollowSeconds * setup.sampleRate)),
      window_(size_),
      shortWindow_(size_ / 2),
      twiddles_(FftTwiddles(size_)),
      input_(size_),
      looked_(size_) {
  for (std::vector<float>* window : {&window_, &shortWindow_}) {
    const std::size_t length = window->size();
    for (std::size_t i = 0; i < length; ++i) {
      (*window)[i] =
          static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                  static_cast<double>(length)));
    }
  }
}

std::complex<float> CarrierNotch::Push(std::complex<float> sample) {
  input_[position_] = sample;
  position_ = position_ + 1 == size_ ? 0 : position_ + 1;
  filled_ = std::min(filled_ + 1, size_);
  ++newest_;
  std::complex<float> out = sample;
  for (Carrier& carrier : carriers_) out -= Follow(carrier, sample);
  letGo_ += static_cast<std::uint32_t>(std::erase_if(carriers_, [&](const Carrier& carrier) {
    const bool clear = carrier.level > kClearRatio * carrier.noise;
    const int needed = clear ? kClearDrops : kLetGoDrops;
    const std::uint32_t counted = carrier.drops & kLetGoBits;
    if (std::popcount(counted) < needed) return false;
    // Noise takes a weak one that far down in a few bits now and then, a few times a minute,
    // but leaves its phase: the mean of its last bits, in phase, holds its amplitude. A
    // station's keying does not: a space bit holds nothing of it, and its mark comes back in
    // another phase after each (a phase-continuous transmitter's mark has run on at the space's
    // frequency).
    if (!clear && !Incoherent(carrier)) return false;
    released_.push_back({.step = carrier.step, .at = newest_});
    lastLetGo_ = carrier;
    lastLetGoAt_ = newest_;
    letGoEnd_ = EndOf(carrier);
    // Let go at the end of a bit; the oldest bit counted began this many bits earlier.
    const int oldest = std::bit_width(counted);
    droppedFrom_ =
        newest_ + 1 - static_cast<std::int64_t>(oldest) * static_cast<std::int64_t>(bit_);
    // ... or where it went down just before it was found, if that is not long ago.
    if (newest_ - carrier.tailDrop <= 2 * kTailBits * static_cast<std::int64_t>(bit_)) {
      droppedFrom_ = std::min(droppedFrom_, carrier.tailDrop);
    }
    return true;
  }));
  if (++sinceAnalysis_ >= hop_ && filled_ == size_) {
    sinceAnalysis_ = 0;
    Analyse(size_);
  }
  WatchRise(sample);
  return out;
}

std::complex<float> CarrierNotch::Follow(Carrier& carrier, std::complex<float> sample) {
  // The phasor is the newest sample's at the carrier's frequency; the next sample's is one
  // step on.
  carrier.phasor *= carrier.turn;
  const auto here = std::complex<float>(carrier.amplitude * carrier.phasor);
  const std::complex<double> turned = std::complex<double>(sample) * std::conj(carrier.phasor);
  if (carrier.blockFill == 0) carrier.blockStart = carrier.amplitude;
  carrier.amplitude += follow_ * (turned - carrier.amplitude);
  carrier.blockSum += turned;
  if (++carrier.blockFill < static_cast<int>(bit_)) return here;
  const std::complex<double> mean = carrier.blockSum / static_cast<double>(bit_);
  const double energy = std::norm(mean);
  const bool gone = energy < kGone * carrier.level;
  carrier.drops = (carrier.drops << 1) | (gone ? 1U : 0U);
  carrier.coherentSum += mean - carrier.means[carrier.meanAt];
  carrier.means[carrier.meanAt] = mean;
  carrier.meanAt = (carrier.meanAt + 1) % kCoherentBits;
  if (!gone) carrier.held = carrier.amplitude;
  if (energy >= kDrop * carrier.level) {
    carrier.level += kLevelWeight * (energy - carrier.level);
    // Against the amplitude as followed before the bit, which has not taken up its noise yet.
    const double off = std::norm(mean - carrier.blockStart);
    carrier.noise += kLevelWeight * (off - carrier.noise);
  }
  carrier.blockSum = {};
  carrier.blockFill = 0;
  carrier.phasor /= std::abs(carrier.phasor);
  return here;
}

bool CarrierNotch::Incoherent(const Carrier& carrier) const {
  const double energy = std::max(carrier.level - carrier.noise, 0.0);
  const double coherent = std::norm(carrier.coherentSum / static_cast<double>(kCoherentBits));
  return coherent < kCoherentShare * energy;
}

std::complex<float> CarrierNotch::CarriersAt(std::int64_t index) const {
  std::complex<double> total{};
  for (const Carrier& carrier : carriers_) {
    total += carrier.amplitude * carrier.phasor *
             std::polar(1.0, -carrier.step * static_cast<double>(newest_ - index));
  }
  return std::complex<float>(total);
}

std::complex<float> CarrierNotch::LetGoAt(std::int64_t index) const {
  if (lastLetGoAt_ < 0 || index >= letGoEnd_) return {};
  return std::complex<float>(
      lastLetGo_.held * lastLetGo_.phasor *
      std::polar(1.0, -lastLetGo_.step * static_cast<double>(lastLetGoAt_ - index)));
}

std::int64_t CarrierNotch::EndOf(const Carrier& carrier) const {
  // Windows of a quarter bit, from a bit before the first bit it went down in: the first that
  // holds under half of its amplitude, in phase, is where it ended.
  const double held = std::norm(carrier.held);
  const auto window = static_cast<std::int64_t>(std::max<std::size_t>(1, bit_ / 4));
  const auto bit = static_cast<std::int64_t>(bit_);
  const std::int64_t oldest = newest_ - static_cast<std::int64_t>(filled_) + 1;
  for (std::int64_t from = std::max(oldest, droppedFrom_ - bit); from + window <= newest_ + 1;
       from += window / 2 + 1) {
    std::complex<double> sum{};
    for (std::int64_t j = from; j < from + window; ++j) {
      const auto at =
          static_cast<std::size_t>((static_cast<std::int64_t>(position_) +
                                    static_cast<std::int64_t>(size_) - 1 - (newest_ - j)) %
                                   static_cast<std::int64_t>(size_));
      sum += std::complex<double>(input_[at]) *
             std::conj(carrier.phasor *
                       std::polar(1.0, -carrier.step * static_cast<double>(newest_ - j)));
    }
    const std::complex<double> mean = sum / static_cast<double>(window);
    if (held <= kTiny || std::real(mean * std::conj(carrier.held)) < kEndShare * held) {
      return from + window / 2;
    }
  }
  return droppedFrom_;
}

double CarrierNotch::LetGoHertz() const {
  return lastLetGo_.step * setup_.sampleRate / (2.0 * std::numbers::pi);
}

std::vector<double> CarrierNotch::Carriers() const {
  std::vector<double> hertz;
  for (const Carrier& carrier : carriers_) {
    hertz.push_back(carrier.step * setup_.sampleRate / (2.0 * std::numbers::pi));
  }
  return hertz;
}

void CarrierNotch::WatchRise(std::complex<float> sample) {
  // The band's power a quarter of the transform at a time: where it rises steeply, a carrier
  // may have come up, which the long transform would find only once it fills it. The short one
  // looks at the last half at the next two quarters, the second all after the rise.
  quarterEnergy_ += std::norm(sample);
  if (++quarterFill_ < size_ / 4) return;
  const double lowest = *std::min_element(quarters_.begin(), quarters_.end());
  const bool rose = quartersSeen_ >= quarters_.size() && quarterEnergy_ > kRise * lowest;
  std::rotate(quarters_.begin(), quarters_.begin() + 1, quarters_.end());
  quarters_.back() = quarterEnergy_;
  ++quartersSeen_;
  quarterEnergy_ = 0.0;
  quarterFill_ = 0;
  if (quickLooks_ > 0) {
    --quickLooks_;
    if (filled_ >= size_ / 2) Analyse(size_ / 2);
  }
  if (rose) quickLooks_ = 2;
}

void CarrierNotch::Analyse(std::size_t length) {
  looking_ = length;
  for (std::size_t i = 0; i < length; ++i) {
    looked_[i] = input_[(position_ + size_ - length + i) % size_];
  }
  if (length == size_) {
    const double binStep = 2.0 * std::numbers::pi / static_cast<double>(size_);
    for (Carrier& carrier : carriers_) {
      carrier.step = std::clamp(Refined(carrier.step), carrier.step - binStep / 2.0,
                                carrier.step + binStep / 2.0);
      carrier.turn = std::polar(1.0, carrier.step);
    }
  }
  // Lines are looked for without the carriers already taken out: near a strong one, the level
  // at a keyed tone would hold at what leaks from it.
  for (const Carrier& carrier : carriers_) {
    std::complex<double> at = carrier.amplitude * carrier.phasor;
    const std::complex<double> back = std::conj(carrier.turn);
    for (std::size_t i = length; i-- > 0; at *= back) looked_[i] -= std::complex<float>(at);
  }
  for (const Line& line : Candidates(Spectrum())) {
    if (carriers_.size() >= kMostCarriers) break;
    if (Near(line.step) || LetGoLately(line.step)) continue;
    const double step = Refined(line.step);
    double level = 0.0;
    double noise = 0.0;
    std::int64_t tailDrop = 0;
    if (!Steady(step, level, noise, tailDrop)) continue;
    // In the frame of the newest sample: its phasor is 1.
    const std::size_t last = 4 * bit_;
    const std::complex<double> amplitude =
        Mean(step, length - last, last) * std::polar(1.0, step * static_cast<double>(length - 1));
    carriers_.push_back({.step = step,
                         .turn = std::polar(1.0, step),
                         .amplitude = amplitude,
                         .level = level,
                         .noise = noise,
                         .tailDrop = tailDrop,
                         .held = amplitude});
    // Found steady over the bits before: they count as its amplitude.
    carriers_.back().means.fill(amplitude);
    carriers_.back().coherentSum = amplitude * static_cast<double>(kCoherentBits);
    ++found_;
  }
}

std::vector<double> CarrierNotch::Spectrum() const {
  const std::vector<float>& window = looking_ == size_ ? window_ : shortWindow_;
  std::vector<std::complex<float>> buffer(looking_);
  for (std::size_t i = 0; i < looking_; ++i) buffer[i] = looked_[i] * window[i];
  Fft(buffer, twiddles_);
  std::vector<double> power(looking_);
  for (std::size_t i = 0; i < looking_; ++i) power[i] = std::norm(buffer[i]);
  return power;
}

std::vector<CarrierNotch::Line> CarrierNotch::Candidates(const std::vector<double>& power) const {
  const auto size = static_cast<int>(looking_);
  const auto at = [&](int bin) {
    return power[static_cast<std::size_t>(((bin % size) + size) % size)];
  };
  // Sums over runs of bins, around the circle, from running totals.
  std::vector<double> running(2 * looking_ + 1, 0.0);  // from bin -size on
  for (std::size_t i = 0; i < 2 * looking_; ++i) running[i + 1] = running[i] + power[i % looking_];
  const auto sum = [&](int from, int to) {  // bins from..to, -size <= from <= to < size
    const int shift = size;
    return running[static_cast<std::size_t>(to + shift + 1)] -
           running[static_cast<std::size_t>(from + shift)];
  };
  const double binWidth = setup_.sampleRate / static_cast<double>(looking_);
  const int reach = std::max(kLineBins + 4, static_cast<int>(std::ceil(setup_.baud / binWidth)));
  const double aroundBins = 2.0 * (reach - kLineBins);
  const int band = std::min(size / 2 - reach - 1, static_cast<int>(setup_.band / binWidth));
  const double total = running[looking_];
  std::vector<Line> lines;
  for (int bin = -band; bin <= band; ++bin) {
    const double peak = at(bin);
    if (peak <= kTiny) continue;
    bool highest = true;
    for (int k = -kLineBins; k <= kLineBins && highest; ++k)
      highest = k == 0 || at(bin + k) <= peak;
    if (!highest) continue;
    const double line = sum(bin - kLineBins, bin + kLineBins);
    const double around = sum(bin - reach, bin + reach) - line;
    if (line / (2 * kLineBins + 1) < kLineRatio * around / aroundBins) continue;
    if (line < kLeastShare * total) continue;
    // Between whole bins, from a parabola through the logarithms of the peak and its
    // neighbours (near exact for the window's main lobe).
    const double before = std::log(std::max(at(bin - 1), kTiny));
    const double after = std::log(std::max(at(bin + 1), kTiny));
    const double bend = before - 2.0 * std::log(peak) + after;
    const double part = bend < 0.0 ? std::clamp(0.5 * (before - after) / bend, -0.5, 0.5) : 0.0;
    lines.push_back({.step = 2.0 * std::numbers::pi * (bin + part) / size, .level = line});
  }
  std::sort(lines.begin(), lines.end(),
            [](const Line& a, const Line& b) { return a.level > b.level; });
  if (lines.size() > 2 * kMostCarriers) lines.resize(2 * kMostCarriers);
  return lines;
}

std::complex<double> CarrierNotch::Mean(double step, std::size_t from, std::size_t count) const {
  std::complex<double> total{};
  std::complex<double> turn = std::polar(1.0, -step * static_cast<double>(from));
  const std::complex<double> next = std::polar(1.0, -step);
  for (std::size_t j = from; j < from + count; ++j) {
    total += std::complex<double>(looked_[j]) * turn;
    turn *= next;
  }
  return total / static_cast<double>(count);
}

double CarrierNotch::Refined(double step) const {
  const std::size_t half = looking_ / 2;
  const std::complex<double> first = Mean(step, 0, half);
  const std::complex<double> second = Mean(step, half, half);
  return step + std::arg(second * std::conj(first)) / static_cast<double>(half);
}

bool CarrierNotch::Steady(double step, double& level, double& noise, std::int64_t& tailDrop) {
  std::vector<std::complex<double>> means;
  for (std::size_t from = 0; from + bit_ <= looking_; from += bit_)
    means.push_back(Mean(step, from, bit_));
  std::vector<double> energies;
  std::complex<double> total{};
  for (const std::complex<double> mean : means) {
    energies.push_back(std::norm(mean));
    total += mean;
  }
  const std::complex<double> average = total / static_cast<double>(means.size());
  noise = 0.0;
  for (const std::complex<double> mean : means) noise += std::norm(mean - average);
  noise /= static_cast<double>(means.size());
  const auto median = [](std::vector<double> values) {
    const auto middle = static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), values.begin() + middle, values.end());
    return values[static_cast<std::size_t>(middle)];
  };
  level = median(energies);
  // The same level in both halves: a line that came up halfway through is no carrier yet.
  const auto half = energies.begin() + static_cast<std::ptrdiff_t>(energies.size() / 2);
  const double first = median({energies.begin(), half});
  const double second = median({half, energies.end()});
  if (level <= kTiny || std::min(first, second) < kHalvesRatio * std::max(first, second)) {
    return false;
  }
  const auto dropped = [&](double e) { return e < kDrop * level; };
  const auto drops = std::count_if(energies.begin(), energies.end(), dropped);
  const auto newerDrops = std::count_if(half, energies.end(), dropped);
  // What it is let go against: its mean, as followed from then on.
  level =
      std::accumulate(energies.begin(), energies.end(), 0.0) / static_cast<double>(energies.size());
  const bool few = static_cast<double>(drops) <= kMostDrops * static_cast<double>(energies.size());
  if (!Tallied(step, energies.size(), static_cast<std::size_t>(drops),
               static_cast<std::size_t>(newerDrops)) &&
      !few) {
    return false;
  }
  // The first bit of the last few where it had gone, if any: a station that idled on mark may
  // have begun to send just before it was found.
  const std::size_t recent = std::min(static_cast<std::size_t>(kTailBits), energies.size());
  tailDrop = std::numeric_limits<std::int64_t>::max();
  for (std::size_t k = energies.size() - recent; k < energies.size(); ++k) {
    if (energies[k] < kGone * level) {
      tailDrop = newest_ + 1 - static_cast<std::int64_t>(looking_ - k * bit_);
      break;
    }
  }
  return true;
}

bool CarrierNotch::Tallied(double step, std::size_t bits, std::size_t drops,
                           std::size_t newerDrops) {
  // A weak carrier's bits drop in the noise too, in a few percent of them: more than a
  // transform can tell from the one in 7.5 of a run of LTRS (at 5 dB a bit, 6% against 12%,
  // each give or take 2%). Over the looks of a few transforms in a row, the newer half of each
  // new, it can. Only the long transform's looks count, one every half of it.
  if (looking_ != size_) return false;
  const auto hop = static_cast<std::int64_t>(hop_);
  std::erase_if(tallies_, [&](const Tally& tally) { return newest_ - tally.at > hop; });
  const double reach = kNearBins * 2.0 * std::numbers::pi / static_cast<double>(size_);
  auto tally = std::find_if(tallies_.begin(), tallies_.end(), [&](const Tally& t) {
    return newest_ - t.at == hop && std::abs(t.step - step) < reach;
  });
  if (tally == tallies_.end()) {
    tallies_.push_back({.step = step, .at = newest_, .bits = bits, .drops = drops});
    tally = tallies_.end() - 1;
  } else {
    tally->step = step;
    tally->at = newest_;
    tally->bits += bits - bits / 2;
    tally->drops += newerDrops;
  }
  return tally->bits >= kTallyBits &&
         static_cast<double>(tally->drops) <= kTallyMostDrops * static_cast<double>(tally->bits);
}

bool CarrierNotch::LetGoLately(double step) {
  std::erase_if(released_, [&](const Released& released) {
    return released.at < newest_ - static_cast<std::int64_t>(size_);
  });
  const double reach = kNearBins * 2.0 * std::numbers::pi / static_cast<double>(size_);
  return std::any_of(released_.begin(), released_.end(), [&](const Released& released) {
    return std::abs(released.step - step) < reach;
  });
}

bool CarrierNotch::Near(double step) const {
  const double reach = kNearBins * 2.0 * std::numbers::pi / static_cast<double>(size_);
  return std::any_of(carriers_.begin(), carriers_.end(),
                     [&](const Carrier& carrier) { return std::abs(carrier.step - step) < reach; });
}

}  // namespace stentor
