#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "modem/character_frame.h"
#include "modem/energy_history.h"
#include "modem/frame_scorer.h"
#include "modem/tone_levels.h"

namespace stentor {

// A character found in the bit filters' history: its data bits, where it starts, and its
// scored windows (the mark before, start, data, parity, first stop bit).
struct FoundCharacter {
  std::uint8_t Byte = 0;
  double Start = 0.0;
  FrameScorer::Score Frame;
};

// Finds the characters in the history and their timing.
//
// Hunting (after silence, a pause on mark or a lost character), a window that turns to space
// may be a start bit; the start is then placed where a character is likeliest, over one
// character period from there, weighing also the two characters that would follow it
// without a pause (so that in a run of characters it is their starts that are found, not a
// space among their data bits). Found, the next character is looked for where this one's stop
// bits end, a quarter of a bit either side; its timing is refined over the whole character
// and smoothed from one to the next, with the character period followed within 2%. When a
// character there is less likely than a pause on mark, the sync hunts again.
class CharacterSync {
 public:
  // markFrequency, spaceFrequency: the bit filters', in radians per sample.
  CharacterSync(const CharacterFrame& frame, double samplesPerBit, double markFrequency,
                double spaceFrequency);

  // Which characters may be taken: those starting at or before Limit whose bit windows hold
  // on average at least MinimumEnergy (mark and space together), the strongest left out.
  struct Gate {
    std::int64_t Limit = -1;
    double MinimumEnergy = 0.0;
  };

  // Hunts again from the sample.
  void Restart(std::int64_t from);
  // The next character that the history holds whole and that the gate lets through.
  std::optional<FoundCharacter> Next(EnergyHistory& history, const ToneLevels& levels,
                                     const Gate& gate);
  // The first sample not yet looked at.
  std::int64_t Position() const;

 private:
  struct Look;
  std::optional<FoundCharacter> NextLocked(Look& look);
  std::optional<FoundCharacter> NextHunting(Look& look);
  // The likeliest start from `from` to `to` of `run` characters in a row, to a fraction of a
  // sample.
  double Best(Look& look, std::int64_t from, std::int64_t to, int run) const;
  // Roughly, bit by bit from the kept ratios: quick enough for every sample of a hunt.
  double RoughScore(Look& look, std::int64_t start, int run) const;
  double FineScore(Look& look, double start, int run) const;
  double Refine(Look& look, double around, double reach, int run) const;
  bool Energetic(Look& look, const FrameScorer::Score& score) const;
  std::int64_t LastNeeded(double start) const;
  void Follow(double found);

  CharacterFrame frame_;
  FrameScorer scorer_;
  double bit_;     // samples per bit
  double period_;  // samples per character, as followed
  double nominalPeriod_;
  bool locked_ = false;
  double expected_ = 0.0;  // where the next character should start while locked
  double timing_ = 0.0;    // the smoothed start of the last character
  std::int64_t huntFrom_ = 0;
};

}  // namespace stentor
