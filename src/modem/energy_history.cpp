#include "modem/energy_history.h"

namespace stentor {

EnergyHistory::EnergyHistory(std::size_t capacity) : entries_(capacity) {}

void EnergyHistory::Push(std::complex<float> mark, std::complex<float> space) {
  entries_[static_cast<std::size_t>(next_) % entries_.size()] = {mark, space, 0.0, 0, false};
  ++next_;
}

void EnergyHistory::Replace(std::int64_t index, std::complex<float> mark,
                            std::complex<float> space) {
  if (!Holds(index)) return;
  entries_[static_cast<std::size_t>(index) % entries_.size()] = {mark, space, 0.0, 0, false};
}

bool EnergyHistory::Holds(std::int64_t index) const {
  return index >= 0 && index < next_ && index >= next_ - static_cast<std::int64_t>(entries_.size());
}

const EnergyHistory::Entry& EnergyHistory::At(std::int64_t index) const {
  static const Entry kNothing{};  // immutable: a window before the first sample saw nothing
  if (!Holds(index)) return kNothing;
  return entries_[static_cast<std::size_t>(index) % entries_.size()];
}

double EnergyHistory::Llr(std::int64_t index, const ToneLevels& levels) {
  if (!Holds(index)) return 0.0;
  Entry& entry = entries_[static_cast<std::size_t>(index) % entries_.size()];
  if (!entry.known || entry.version != levels.Version()) {
    entry.llr = levels.Llr(std::norm(entry.mark), std::norm(entry.space));
    entry.version = levels.Version();
    entry.known = true;
  }
  return entry.llr;
}

}  // namespace stentor
