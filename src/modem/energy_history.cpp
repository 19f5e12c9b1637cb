/*
 * Keeps two rings addressed by masking a running sample number: one of the filters' sums with
 * their ratio, and one of tone evidence. Push and Replace store sums and drop what was derived
 * from the old ones; Llr and EvidenceAt work a value out when first asked and again once the
 * levels' version moves on. Reads of numbers outside the ring see zero sums, not another sample's.
 */
#include "modem/energy_history.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace stentor {

namespace {

// Samples whose evidence is kept: more than the characters looked at around a start span.
constexpr std::size_t kKeptEvidence = 2048;
static_assert(std::has_single_bit(kKeptEvidence));
constexpr std::size_t kEvidenceMask = kKeptEvidence - 1;

}  // namespace

// The mask is taken from entries_, so entries_ must stay declared before it; a capacity of 1000
// gives 1024 entries and mask 1023.
EnergyHistory::EnergyHistory(std::size_t capacity)
    : entries_(std::bit_ceil(capacity)),
      evidence_(kKeptEvidence),
      entryMask_(entries_.size() - 1) {}

void EnergyHistory::Push(std::complex<float> mark, std::complex<float> space) {
  entries_[static_cast<std::size_t>(next_) & entryMask_] = {mark, space, 0.0, 0, false};
  ForgetEvidence(next_);
  ++next_;
}

void EnergyHistory::Replace(std::int64_t index, std::complex<float> mark,
                            std::complex<float> space) {
  if (!Holds(index)) return;
  ++changes_;
  entries_[static_cast<std::size_t>(index) & entryMask_] = {mark, space, 0.0, 0, false};
  ForgetEvidence(index);
}

void EnergyHistory::ForgetEvidence(std::int64_t index) {
  KeptEvidence& kept = evidence_[static_cast<std::size_t>(index) & kEvidenceMask];
  // Samples 2048 apart share a slot (5 and 2053), so it is cleared only if it still belongs to
  // this one.
  if (kept.index == index) kept.index = -1;
}

bool EnergyHistory::Holds(std::int64_t index) const {
  // With 1024 entries and next_ at 3000, samples 1976 to 2999 are held.
  return index >= 0 && index < next_ && index >= next_ - static_cast<std::int64_t>(entries_.size());
}

const EnergyHistory::Entry& EnergyHistory::At(std::int64_t index) const {
  static const Entry kNothing{};  // immutable: a window before the first sample saw nothing
  if (!Holds(index)) return kNothing;
  return entries_[static_cast<std::size_t>(index) & entryMask_];
}

double EnergyHistory::Llr(std::int64_t index, const ToneLevels& levels) {
  if (!Holds(index)) return 0.0;
  Entry& entry = entries_[static_cast<std::size_t>(index) & entryMask_];
  // A fresh entry's version is 0, which could match the levels' own, so known has to be tested
  // too.
  if (!entry.known || entry.version != levels.Version()) {
    entry.llr = levels.Llr(std::norm(entry.mark), std::norm(entry.space));
    entry.version = levels.Version();
    entry.known = true;
  }
  return entry.llr;
}

EnergyHistory::ToneEvidence EnergyHistory::EvidenceAt(std::int64_t index,
                                                      const ToneLevels& levels) {
  const auto evidenceOf = [&] {
    return ToneEvidence{.mark = levels.EvidenceOf(true, Mark(index)),
                        .space = levels.EvidenceOf(false, Space(index))};
  };
  // Worked out from zero energies and not stored, so nothing stale waits for a sample that later
  // takes this number.
  if (!Holds(index)) return evidenceOf();
  KeptEvidence& kept = evidence_[static_cast<std::size_t>(index) & kEvidenceMask];
  if (kept.index != index || kept.levels != &levels || kept.version != levels.Version()) {
    kept = {
        .index = index, .levels = &levels, .version = levels.Version(), .evidence = evidenceOf()};
  }
  return kept.evidence;
}

ToneEnergies TonesOfCharacter(const EnergyHistory& history, double start, double bit, int windows) {
  std::array<double, 2> total{};
  std::array<int, 2> count{};
  for (int k = 1; k <= windows; ++k) {
    // Each end is rounded from start afresh, so a fractional bit length adds up no error: start
    // 100 and bit 22.4 give 122, 145, 167.
    const std::int64_t end = std::llround(start + k * bit);
    const double mark = history.Mark(end);
    const double space = history.Space(end);
    // A tie goes to mark, so windows outside the history count there with zero energy.
    const std::size_t tone = mark >= space ? 0 : 1;
    total[tone] += std::max(mark, space);
    ++count[tone];
  }
  const auto mean = [&](std::size_t tone) {
    return count[tone] == 0 ? -1.0 : total[tone] / count[tone];
  };
  return {.mark = mean(0), .space = mean(1)};
}

}  // namespace stentor
