#include "modem/character_sync.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace stentor {
namespace {

// Log odds, for a slot where a character should follow the last one, that it does.
constexpr double kFollowOdds = 3.0;
// Log odds against a character starting at a given sample of a pause on mark.
constexpr double kHuntOdds = 5.0;
constexpr double kSearchBits = 0.33;  // looked at either side of the expected start
constexpr double kHuntBackBits = 0.25;
constexpr double kEarlierReach = 4.0;  // samples, placing a character a period earlier
constexpr int kHuntRun = 3;
// Rates tried, as parts of the nominal, when hunting with no rate learned.
constexpr std::array<double, 5> kHuntRates{-0.03, -0.015, 0.0, 0.015, 0.03};
// Stop lengths tried, in bits, when hunting with no rate learned: as a UART that checks one
// stop bit and then waits for the next start, the far station may send 1, 1.5 or 2.
constexpr std::array<double, 3> kHuntStops{1.0, 1.5, 2.0};
constexpr double kLongestStop = 2.0;
// Log odds a run must gain to be taken at another stop length than the UART's own.
constexpr double kStopOdds = 10.0;
constexpr double kFineStep = 0.25;  // samples, in the last refinement of a start
// Log odds, bit by bit, below the likeliest start of one character at which another is not
// refined in phase. Of 90,000 searches for one character (clean and in noise down to -12 dB),
// the start found likeliest once refined was in 82 more than 10 below the best bit by bit, and
// at most 16.5 below.
constexpr double kUnrefinedOdds = 40.0;
// A character's own timing counts for at most this much (in bits) once the tracker has settled:
// one with few level changes places itself poorly.
constexpr double kErrorClampBits = 0.08;
// The tracker's steady gains: of a start's error into the timing, and into the period.
constexpr double kTimingGain = 0.25;
constexpr double kPeriodGain = 0.01;
// What the last character taken held counts half as much this many characters later.
constexpr double kTakenHalfLife = 4.0;
// After a pause, the tracker takes up the period it had learned as if from this many
// characters: the same station comes back at the same rate.
constexpr int kRelockCharacters = 4;  // of a character's own bit length, into the followed one
// Of the last eight characters followed, this many found further than kEdgeBits from where
// the tracker expected them (the search reaches kSearchBits): the rate it holds is not theirs.
constexpr int kMostEdges = 4;
constexpr double kEdgeBits = 0.28;
// A character too weak to be taken is taken where one of this many after it, where the lock
// expects them, is strong enough again: a fade's null, not the signal's end.
constexpr int kComeBackCharacters = 2;
// ... but no more of them in a row than this: a null is short.
constexpr int kMostCoasted = 2;
// ... and only once this many were taken in a row since the lock: a lock taken up in the noise
// before a signal (noise through a receiver's narrow filter holds the tones as often as not)
// is let go where it fails, and the signal's first start hunted for.
constexpr int kCoastAfter = 4;
// How long past the stop bits the line may idle on mark and the next start still be taken as
// the next character's, as a UART takes it.
constexpr double kIdleBits = 12.0;
// Mark where the start bit should be, at least this share of what mark held in the last
// character and this many times the space: the line idles on mark.
constexpr double kIdleMarkShare = 0.4;
constexpr double kIdleMarkOdds = 2.0;
// A character's bits, as decided, holding on average this many times the least a character
// holds (itself a little above noise alone) are a signal's.
constexpr double kClearlyAboveNoise = 8.0;
// ... and at least this share of what the last character held (23 dB down).
constexpr double kLeastSignalShare = 0.005;

}  // namespace

// The history and levels of one call to Next.
struct CharacterSync::Look {
  EnergyHistory& history;
  const ToneLevels& levels;
  const Gate& limits;

  double Llr(std::int64_t index) { return history.Llr(index, levels); }
};

CharacterSync::CharacterSync(const CharacterFrame& frame, double samplesPerBit,
                             double markFrequency, double spaceFrequency)
    : frame_(frame),
      scorer_(frame, markFrequency, spaceFrequency),
      nominalBit_(samplesPerBit),
      bit_(samplesPerBit),
      period_(frame.LengthInBits() * samplesPerBit),
      nominalPeriod_(period_),
      stopBits_(frame.stopHalves / 2.0) {}

void CharacterSync::Restart(std::int64_t from) {
  locked_ = false;
  coasted_ = 0;
  run_ = 0;
  checkPlace_ = false;
  huntFrom_ = from;
}

void CharacterSync::Forget() {
  followed_ = 0;
  taken_ = {};
  bit_ = nominalBit_;
  stopBits_ = frame_.stopHalves / 2.0;
}

double CharacterSync::Period(double bit, double stopBits) const {
  return (frame_.LeadingBits() + stopBits) * bit;
}

CharacterSync::Placed CharacterSync::HuntBest(Look& look, std::int64_t from,
                                              std::int64_t to) const {
  // At the rate learned, else over the range of rates; at the UART's own stop length unless
  // another is clearly likelier. A stop length learned other than the UART's is kept unless its
  // own is clearly likelier (it may have been learned from what came before the signal).
  const double ownStop = frame_.stopHalves / 2.0;
  const double known = followed_ > 0 ? stopBits_ : ownStop;
  Placed own;
  Placed other;
  for (const double stop : kHuntStops) {
    if (followed_ > 0 && stop != known && stop != ownStop) continue;
    Placed& best = stop == known ? own : other;
    if (followed_ > 0) {
      const Placed here =
          Best(look, from, to, kHuntRun, bit_, stop == known ? period_ : Period(bit_, stop));
      if (here.score > best.score) best = here;
      continue;
    }
    for (const double rate : kHuntRates) {
      const double bit = nominalBit_ * (1.0 + rate);
      const Placed here = Best(look, from, to, kHuntRun, bit, Period(bit, stop));
      if (here.score > best.score) best = here;
    }
  }
  return other.score - own.score > kStopOdds ? other : own;
}

std::int64_t CharacterSync::Position() const {
  return locked_ ? static_cast<std::int64_t>(std::floor(expected_ - kSearchBits * bit_))
                 : huntFrom_;
}

std::int64_t CharacterSync::LastNeeded(double start) const {
  return std::llround(start + (scorer_.Windows() - 1) * nominalBit_ * (1.0 + kRateRange)) + 2;
}

double CharacterSync::ClampBit(double bit) const {
  return std::clamp(bit, nominalBit_ * (1.0 - kRateRange), nominalBit_ * (1.0 + kRateRange));
}

std::optional<FoundCharacter> CharacterSync::Next(EnergyHistory& history, const ToneLevels& levels,
                                                  const Gate& gate) {
  Look look{history, levels, gate};
  if (locked_) {
    if (auto found = NextLocked(look)) return found;
    if (locked_) return std::nullopt;
  }
  return NextHunting(look);
}

std::optional<FoundCharacter> CharacterSync::NextLocked(Look& look) {
  if (checkPlace_ && !CheckPlace(look)) return std::nullopt;
  const auto from = static_cast<std::int64_t>(std::ceil(expected_ - kSearchBits * bit_));
  const auto to = static_cast<std::int64_t>(std::floor(expected_ + kSearchBits * bit_));
  if (from > look.limits.limit || LastNeeded(static_cast<double>(to)) > look.history.Newest()) {
    return std::nullopt;
  }
  const Placed placed = Best(look, from, to, 1, bit_, period_);
  // Found just after the squelch closed: what comes after a signal, or another's beside it.
  if (placed.start > static_cast<double>(look.limits.limit)) return std::nullopt;
  const FrameScorer::Score found = Scored(look, placed.start, bit_);
  if (IdlesOnMark(look) && (placed.start >= expected_ + kEdgeBits * bit_ ||
                            !StartIsSpace(look, found) || !Follows(look, found))) {
    // Later than the stop bits' end, mark where the start bit should be, or no character
    // there: the line may idle on mark longer than the stop bits (two stop bits, a typist's
    // pauses, one transmission straight after another), which is no fade.
    const LateFind late = LateStart(look, from);
    if (late.wait) return std::nullopt;
    // Taken only when clearly likelier than the character where it was expected: in noise
    // the line holds mark there now and then by chance.
    if (late.placed && late.placed->start > static_cast<double>(to) &&
        late.placed->score - placed.score > kHuntOdds) {
      return Resynchronised(look, *late.placed);
    }
  }
  const bool weak = found.any <= 0.0 || !Energetic(look, found);
  if (weak && coasted_ < kMostCoasted && run_ >= kCoastAfter) {
    const std::optional<bool> back = ComesBack(look);
    if (!back) return std::nullopt;
    if (*back) return Coast(look);
  }
  if (OffTrack(placed.start)) {
    // The characters keep coming at the edge of where they are looked for: the tracker holds a
    // rate they do not have (learned from what came before the signal, or a wrong framing).
    // As a UART does at each start bit, the next start is hunted for, at any rate.
    followed_ = 0;
    bit_ = nominalBit_;
    stopBits_ = frame_.stopHalves / 2.0;
    Restart(from);
    return std::nullopt;
  }
  if (weak || kFollowOdds + found.any - found.pause <= 0.0) {
    Restart(from);
    return std::nullopt;
  }
  coasted_ = 0;
  ++run_;
  Follow(placed.start);
  FoundCharacter decided{.byte = 0, .start = timing_, .frame = Scored(look, timing_, bit_)};
  decided.byte = decided.frame.data;
  Took(look, timing_, bit_);
  // A stop bit that holds space is a framing error, as a UART sees it: the start taken was
  // perhaps a space among another character's bits (the lock came back in the wrong place
  // after a fade), or noise hit the stop bit. The character goes out, as a UART gives it, but
  // teaches nothing, and before the next one the sync looks where a run of characters is
  // likeliest, half a character either way.
  decided.framed = StopIsMark(look, decided.frame);
  checkPlace_ = !decided.framed;
  return decided;
}

std::optional<bool> CharacterSync::ComesBack(Look& look) const {
  // A character that carries too little of the signal is its end, or a fade's null (the sum of
  // two paths turning through nothing takes both tones down 12 dB within a character and back
  // as fast): where one of the next characters, where the lock expects them, holds its share
  // again, it was a null.
  for (int k = 1; k <= kComeBackCharacters; ++k) {
    const double at = expected_ + k * period_;
    const auto from = static_cast<std::int64_t>(std::ceil(at - kSearchBits * bit_));
    const auto to = static_cast<std::int64_t>(std::floor(at + kSearchBits * bit_));
    if (from > look.limits.limit) return false;
    if (LastNeeded(static_cast<double>(to)) > look.history.Newest()) return std::nullopt;
    const Placed placed = Best(look, from, to, 1, bit_, period_);
    if (placed.start > static_cast<double>(look.limits.limit)) return false;
    if (Follows(look, Scored(look, placed.start, bit_))) return true;
  }
  return false;
}

std::optional<FoundCharacter> CharacterSync::Coast(Look& look) {
  // Through the null the lock holds its timing, as a terminal unit's clock would: the
  // character's own start is no guide there, and its bits teach nothing.
  ++coasted_;
  timing_ = expected_;
  expected_ = timing_ + period_;
  FoundCharacter decided{.byte = 0,
                         .start = timing_,
                         .frame = Scored(look, timing_, bit_),
                         .framed = true,
                         .faded = true};
  decided.byte = decided.frame.data;
  return decided;
}

bool CharacterSync::Follows(Look& look, const FrameScorer::Score& score) const {
  return kFollowOdds + score.any - score.pause > 0.0 && score.any > 0.0 && Energetic(look, score);
}

bool CharacterSync::IdlesOnMark(Look& look) const {
  // Where the start bit should be, the bit holds mark clearly, about as strong as the last
  // character's: the line idles on, not a fade (in which the sync goes on at the pace it had).
  const std::int64_t end = std::llround(expected_ + bit_);
  const double mark = look.history.Mark(end);
  return taken_.tones.mark > 0.0 && mark >= kIdleMarkShare * taken_.tones.mark &&
         mark >= kIdleMarkOdds * look.history.Space(end);
}

CharacterSync::LateFind CharacterSync::LateStart(Look& look, std::int64_t from) const {
  // As a UART, which takes the first edge to space after the stop bit as the next start
  // however long the line idled on mark: the first window of space from `from` on, its start
  // placed over the bit that ends there, and taken when a character there is plausible. Not
  // beyond kIdleBits: a longer pause is a pause, and the sync hunts again.
  const auto reach = static_cast<std::int64_t>(std::ceil(kIdleBits * bit_));
  const auto width = static_cast<std::int64_t>(std::ceil(bit_));
  for (std::int64_t t = from; t <= from + reach && t <= look.limits.limit; ++t) {
    if (LastNeeded(static_cast<double>(t + width)) > look.history.Newest())
      return {.wait = true, .placed = std::nullopt};
    if (look.Llr(std::llround(static_cast<double>(t) + bit_)) >= 0.0) continue;
    const Placed placed = Best(look, t, t + width, 1, bit_, period_);
    const FrameScorer::Score score = Scored(look, placed.start, bit_);
    if (placed.start <= static_cast<double>(look.limits.limit) && Follows(look, score) &&
        StartIsSpace(look, score) && StopIsMark(look, score)) {
      return {.wait = false, .placed = placed};
    }
  }
  return {};
}

std::optional<FoundCharacter> CharacterSync::Resynchronised(Look& look, const Placed& placed) {
  // Idle between characters says nothing of the rate: the timing starts again from this
  // start, the period learned stays.
  edges_ = static_cast<std::uint8_t>(edges_ << 1);
  coasted_ = 0;
  ++run_;
  timing_ = placed.start;
  expected_ = timing_ + period_;
  FoundCharacter decided{.byte = 0, .start = timing_, .frame = Scored(look, timing_, bit_)};
  decided.byte = decided.frame.data;
  Took(look, timing_, bit_);
  decided.framed = true;
  checkPlace_ = false;
  return decided;
}

bool CharacterSync::CheckPlace(Look& look) {
  // Where the run is likeliest, over a character period about the start expected: there, or
  // elsewhere by the odds a hunt takes a start with (noise alone hits a stop bit now and
  // then), when the lock is in the wrong place and the sync hunts again from half a character
  // before.
  const double half = period_ / 2.0;
  const auto from = static_cast<std::int64_t>(std::ceil(expected_ - half));
  const auto to = static_cast<std::int64_t>(std::floor(expected_ + half));
  if (LastNeeded(static_cast<double>(to) + (kHuntRun - 1) * period_) > look.history.Newest()) {
    return false;
  }
  checkPlace_ = false;
  const Placed best = Best(look, from, to, kHuntRun, bit_, period_);
  if (std::abs(best.start - expected_) <= kSearchBits * bit_) return true;
  const Placed here =
      Best(look, static_cast<std::int64_t>(std::ceil(expected_ - kSearchBits * bit_)),
           static_cast<std::int64_t>(std::floor(expected_ + kSearchBits * bit_)), kHuntRun, bit_,
           period_);
  if (best.score - here.score <= kHuntOdds) return true;
  Restart(from);
  return false;
}

std::optional<FoundCharacter> CharacterSync::NextHunting(Look& look) {
  const auto back = static_cast<std::int64_t>(std::floor(kHuntBackBits * nominalBit_));
  const auto ahead = static_cast<std::int64_t>(std::ceil(nominalPeriod_));
  const auto skip = static_cast<std::int64_t>(std::ceil(nominalBit_));
  const double longest = Period(nominalBit_, kLongestStop) * (1.0 + kRateRange);
  while (huntFrom_ <= look.limits.limit) {
    const double last = static_cast<double>(huntFrom_ + ahead) + (kHuntRun - 1) * longest;
    if (LastNeeded(last) > look.history.Newest()) break;
    // A window that holds a space, begun by the start bit of a character at huntFrom_.
    if (look.Llr(std::llround(static_cast<double>(huntFrom_) + nominalBit_)) >= 0.0) {
      ++huntFrom_;
      continue;
    }
    Placed placed = HuntBest(look, huntFrom_ - back, huntFrom_ + ahead);
    FrameScorer::Score found = Scored(look, placed.start, placed.bit);
    if (placed.start > static_cast<double>(look.limits.limit) || !Plausible(look, found)) {
      huntFrom_ += skip;
      continue;
    }
    const std::optional<Placed> later = Later(look, placed);
    if (!later) break;
    if (later->start != placed.start) {
      placed = *later;
      found = Scored(look, placed.start, placed.bit);
    }
    // A run that starts with a character of few level changes (LTRS after a pause) may score
    // below the run after it: the character a period earlier is the first.
    const Placed earlier =
        Refine(look, placed.start - placed.period, kEarlierReach, 1, placed.bit, placed.period);
    if (earlier.start >= static_cast<double>(huntFrom_ - back)) {
      const FrameScorer::Score before = Scored(look, earlier.start, placed.bit);
      if (Leads(look, before)) {
        placed = earlier;
        found = before;
      }
    }
    locked_ = true;
    run_ = 1;
    edges_ = 0;
    bit_ = placed.bit;
    timing_ = placed.start;
    period_ = placed.period;
    stopBits_ = period_ / bit_ - frame_.LeadingBits();
    followed_ = std::min(followed_, kRelockCharacters);
    expected_ = timing_ + period_;
    Took(look, timing_, bit_);
    return FoundCharacter{.byte = found.data, .start = timing_, .frame = found};
  }
  return std::nullopt;
}

std::optional<CharacterSync::Placed> CharacterSync::Later(Look& look, const Placed& placed) const {
  // Where the hunt began in the noise just before a signal, the window looked at may end
  // short of the signal's first start, and the likeliest run in it is framed a few bits off,
  // begun in the noise (noise through a receiver's narrow filter holds the tones as often as
  // not). The signal's own run lies in the character period after it, short of the next
  // character: where one is clearly likelier there than the run framed as `placed` a
  // character on (over nearly the same stretch, so that a signal that grows stronger, as
  // after a fade, favours neither), it is the one.
  const double period = placed.period;
  const auto from = static_cast<std::int64_t>(std::ceil(placed.start + placed.bit / 2.0));
  const auto to = static_cast<std::int64_t>(
      std::floor(placed.start + period * (1.0 - kRateRange) - placed.bit / 2.0));
  const double longest = Period(nominalBit_, kLongestStop) * (1.0 + kRateRange);
  const double last = std::max(static_cast<double>(to), placed.start + period + kEarlierReach);
  if (LastNeeded(last + (kHuntRun - 1) * longest) > look.history.Newest()) return std::nullopt;
  const Placed later = HuntBest(look, from, to);
  const Placed next =
      Refine(look, placed.start + period, kEarlierReach, kHuntRun, placed.bit, placed.period);
  if (later.score - next.score <= kHuntOdds ||
      later.start > static_cast<double>(look.limits.limit) ||
      !Plausible(look, Scored(look, later.start, later.bit))) {
    return placed;
  }
  return later;
}

double CharacterSync::RoughScore(Look& look, std::int64_t start, int run, double bit,
                                 double period) const {
  double total = 0.0;
  for (int k = 0; k < run; ++k) {
    const double t = static_cast<double>(start) + k * period;
    total += look.Llr(std::llround(t)) / 2.0 - look.Llr(std::llround(t + bit)) / 2.0;
    for (int j = 2; j < scorer_.Windows() - 1; ++j) {
      total += std::abs(look.Llr(std::llround(t + j * bit))) / 2.0;
    }
    total += look.Llr(std::llround(t + (scorer_.Windows() - 1) * bit)) / 2.0;
  }
  return total;
}

double CharacterSync::FineScore(Look& look, double start, int run, double bit,
                                double period) const {
  double total = 0.0;
  for (int k = 0; k < run; ++k) {
    total += scores_.Likeliest(scorer_, look.history, look.levels, start + k * period, bit);
  }
  return total;
}

FrameScorer::Score CharacterSync::Scored(Look& look, double start, double bit) const {
  return scores_.Evaluate(scorer_, look.history, look.levels, start, bit);
}

CharacterSync::Placed CharacterSync::Refine(Look& look, double around, double reach, int run,
                                            double bit, double period) const {
  // Halving steps: in phase, the sums are sharp in time, so the start is placed to a fraction
  // of a sample.
  Placed best{.start = around,
              .bit = bit,
              .period = period,
              .score = FineScore(look, around, run, bit, period)};
  for (double step = reach; step >= kFineStep; step /= 2.0) {
    const double centre = best.start;
    for (const double t : {centre - step, centre + step}) {
      const double s = FineScore(look, t, run, bit, period);
      if (s > best.score) best = {.start = t, .bit = bit, .period = period, .score = s};
    }
  }
  return best;
}

CharacterSync::Placed CharacterSync::Best(Look& look, std::int64_t from, std::int64_t to, int run,
                                          double bit, double period) const {
  // The few best starts bit by bit, each then refined in phase.
  constexpr int kCandidates = 3;
  std::array<std::pair<double, std::int64_t>, kCandidates> top;
  top.fill({-1e300, from});
  const auto apart = static_cast<std::int64_t>(bit / 4.0);
  for (std::int64_t t = from; t <= to; ++t) {
    const double s = RoughScore(look, t, run, bit, period);
    auto near = std::find_if(top.begin(), top.end(),
                             [&](const auto& c) { return std::abs(c.second - t) <= apart; });
    if (near == top.end()) near = std::min_element(top.begin(), top.end());
    if (s > near->first) *near = {s, t};
  }
  // For one character, a start far less likely bit by bit than the best one is not refined: in
  // a clean signal the start a quarter bit off scores hundreds below, and refining it was half
  // the cost of following the characters.
  const double roughest = std::max_element(top.begin(), top.end())->first;
  Placed best{.start = static_cast<double>(from), .bit = bit, .period = period, .score = -1e300};
  for (const auto& [rough, t] : top) {
    if (rough <= -1e300 || (run == 1 && rough < roughest - kUnrefinedOdds)) continue;
    const Placed refined = Refine(look, static_cast<double>(t), 2.0, run, bit, period);
    if (refined.score > best.score) best = refined;
  }
  return best;
}

bool CharacterSync::Plausible(Look& look, const FrameScorer::Score& score) const {
  // Clearly likelier than a pause on mark and than noise alone, its start bit space on its own
  // (as a UART checks it in the middle; every value's start is space, so the value cannot say:
  // a start placed where the signal comes back from a deep fade may hold mark), and carrying
  // the energy of one.
  return score.any - score.pause > kHuntOdds && score.any > 0.0 && StartIsSpace(look, score) &&
         Energetic(look, score);
}

bool CharacterSync::StartIsSpace(Look& look, const FrameScorer::Score& score) const {
  return look.Llr(score.ends[1]) < 0.0;
}

bool CharacterSync::StopIsMark(Look& look, const FrameScorer::Score& score) const {
  // The stop bit's window on its own: every value's stop is mark, so the value cannot say.
  return look.Llr(score.ends[static_cast<std::size_t>(score.windows - 1)]) >= 0.0;
}

bool CharacterSync::Leads(Look& look, const FrameScorer::Score& score) const {
  // A character right before a run found plausible, as likely as one that follows another
  // (LTRS after a pause has but its start bit to show), its start bit space on its own.
  return kFollowOdds + score.any - score.pause > 0.0 && score.any > 0.0 &&
         StartIsSpace(look, score) && Energetic(look, score);
}

bool CharacterSync::Energetic(Look& look, const FrameScorer::Score& score) const {
  // The start bit and the marks either side of it carry a tone, and the character's windows
  // clearly more than noise alone.
  const auto energy = [&](int window) {
    const std::int64_t end = score.ends[static_cast<std::size_t>(window)];
    return static_cast<double>(look.history.Mark(end)) + look.history.Space(end);
  };
  const double minimum = look.limits.minimumEnergy;
  const int stop = score.windows - 1;
  if (energy(0) + energy(1) < 2.0 * minimum || energy(1) + energy(stop) < 2.0 * minimum) {
    return false;
  }
  // On average, leaving out the strongest window of mark (where mark is the stronger tone): one
  // window that holds the end of a signal (its last bit a stop bit) cannot carry the noise after
  // it. Space in a single window is no such end: with the mark faded away, LTRS holds only its
  // start bit.
  double total = 0.0;
  double strongest = 0.0;
  for (int window = 0; window < score.windows; ++window) {
    const std::int64_t end = score.ends[static_cast<std::size_t>(window)];
    total += energy(window);
    if (look.history.Mark(end) >= look.history.Space(end)) {
      strongest = std::max(strongest, energy(window));
    }
  }
  return total - strongest >= minimum * (score.windows - 1) && HoldsUp(look, score);
}

void CharacterSync::Took(Look& look, double start, double bit) {
  taken_ = {.start = start,
            .tones = TonesOfCharacter(look.history, start, bit, scorer_.Windows() - 1)};
}

bool CharacterSync::HoldsUp(Look& look, const FrameScorer::Score& score) const {
  // Each of the character's bits, as decided, holds a fair share of what its tone held in the
  // last character taken (the less, the longer ago), leaving out the strongest (which may hold
  // the end of a tone): after a signal's end the windows hold far less, while a fade takes a
  // tone down from one character to the next alike, and a tone that has faded away is expected
  // at the little it held.
  // Before the first, what the levels were set to where the signal appeared.
  const double since = (static_cast<double>(score.ends[0]) - taken_.start) / period_;
  const bool first = taken_.start < 0.0;
  const double faded = first ? 1.0 : std::exp2(-since / kTakenHalfLife);
  const double markLevel =
      faded * (first ? look.levels.ToneEnergy(true) : std::max(taken_.tones.mark, 0.0));
  const double spaceLevel =
      faded * (first ? look.levels.ToneEnergy(false) : std::max(taken_.tones.space, 0.0));
  double held = 0.0;
  double expected = 0.0;
  double strongest = 0.0;
  double strongestExpected = 0.0;
  for (int window = 1; window < score.windows; ++window) {
    const auto slot = static_cast<std::size_t>(window);
    const bool mark = score.marks[slot];
    const double energy =
        mark ? look.history.Mark(score.ends[slot]) : look.history.Space(score.ends[slot]);
    const double level = mark ? markLevel : spaceLevel;
    held += energy;
    expected += level;
    if (energy > strongest) {
      strongest = energy;
      strongestExpected = level;
    }
  }
  // A character whose bits stand far above noise alone is the signal's, however far it fell
  // since the last (a receiver's AGC pumping, a fast flat fade): what follows a signal's end
  // holds noise.
  // (Still a share of it, a far smaller one: in a recording with no noise, what follows the
  // end stands above nothing.)
  const double others = expected - strongestExpected;
  if (look.limits.minimumEnergy > 0.0 &&
      held - strongest >= kClearlyAboveNoise * look.limits.minimumEnergy * (score.windows - 2) &&
      held - strongest >= kLeastSignalShare * others) {
    return true;
  }
  return held - strongest >= look.limits.signalShare * others;
}

bool CharacterSync::OffTrack(double found) {
  const bool edge = std::abs(found - expected_) > kEdgeBits * bit_;
  edges_ = static_cast<std::uint8_t>((edges_ << 1) | (edge ? 1U : 0U));
  if (std::popcount(edges_) < kMostEdges) return false;
  edges_ = 0;
  return true;
}

void CharacterSync::Follow(double found) {
  // An alpha-beta tracker of the starts: its gains fall from measuring outright, just after a
  // lock, to the steady ones as characters come, so that the period soon learns the far
  // station's character length (its rate and its stop bits) and then holds it through noise.
  ++followed_;
  const double n = static_cast<double>(std::max(followed_, 2));
  const double alpha = std::max(kTimingGain, 2.0 * (2.0 * n - 1.0) / (n * (n + 1.0)));
  const double beta = std::max(kPeriodGain, 6.0 / (n * (n + 1.0)));
  const double limit = std::max(kErrorClampBits, alpha * kSearchBits) * bit_;
  const double error = std::clamp(found - expected_, -limit, limit);
  timing_ = expected_ + alpha * error;
  const double nominal = Period(nominalBit_, stopBits_);
  period_ = std::clamp(period_ + beta * error, nominal * (1.0 - kRateRange),
                       nominal * (1.0 + kRateRange));
  expected_ = timing_ + period_;
  // Characters back to back: the bits are the period's share (the stop bits as the hunt found
  // them).
  bit_ = ClampBit(period_ / (frame_.LeadingBits() + stopBits_));
}

}  // namespace stentor
