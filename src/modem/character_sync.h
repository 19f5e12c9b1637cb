#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "modem/character_frame.h"
#include "modem/energy_history.h"
#include "modem/frame_scorer.h"
#include "modem/start_scores.h"
#include "modem/tone_levels.h"

namespace stentor {

// A character found in the bit filters' history: its data bits, where it starts, and its
// scored windows (the mark before, start, data, parity, first stop bit).
struct FoundCharacter {
  std::uint8_t byte = 0;
  double start = 0.0;
  FrameScorer::Score frame;
  // Its stop bit held mark; without, the character is the UART's with a framing error.
  bool framed = true;
  // Taken through a fade's null on the lock's timing alone: its bits are no measure of the
  // tones.
  bool faded = false;
};

// Finds the characters in the history and their timing, as a UART does from each start bit,
// tolerating a far transmitter whose rate is a few percent off the nominal (45.45 baud
// received at 45, say), and whose stop bits are 1 or 2 where the UART's are 1.5 (a UART checks
// one stop bit and then waits for the next start).
//
// Hunting (after silence, a pause on mark or a lost character), a window that turns to space
// may be a start bit; the start is then placed where a character is likeliest, over one
// character period from there (and, for a new signal, over rates within kRateRange and over stop
// lengths of 1, 1.5 and 2 bits, another than the UART's own only where clearly likelier),
// weighing also the two characters that would follow it without a pause (so that in a run of
// characters it is their starts that are found, not a space among their data bits). Found, the next
// character is looked for where this one's stop bits end, a third of a bit either side; each start
// is refined over its whole character and tracked from one to the next, the period learning the far
// station's character length within kRateRange of the nominal at the stop length found, and the bit
// length following from it. When a character there is less likely than a pause on mark (or than
// noise alone), the sync hunts again, with the rate it learned, unless it is only too weak and one
// of the next two is strong again (a fade's null): that one is taken on the lock's timing; when the
// characters keep turning up at the edge of where they are looked for, the rate it learned is not
// theirs (it was learned from what came before the signal), and it hunts again at any rate. When a
// stop bit holds space (a framing error), the run of characters that follows is looked for over a
// whole character period: a lock taken up again in the wrong place (a space among a character's
// bits taken for a start bit) hunts again there.
class CharacterSync {
 public:
  // markFrequency, spaceFrequency: the bit filters', in radians per sample.
  CharacterSync(const CharacterFrame& frame, double samplesPerBit, double markFrequency,
                double spaceFrequency);

  // Which characters may be taken: those starting at or before limit whose bit windows hold
  // on average (mark and space together, the strongest left out) at least minimumEnergy, and
  // whose bits hold at least signalShare of what their tones held in the last character taken.
  struct Gate {
    std::int64_t limit = -1;
    double minimumEnergy = 0.0;
    double signalShare = 0.0;
  };

  // Hunts again from the sample.
  void Restart(std::int64_t from);
  // Forgets the rate learned: a new signal may come at another.
  void Forget();
  // The next character that the history holds whole and that the gate lets through.
  std::optional<FoundCharacter> Next(EnergyHistory& history, const ToneLevels& levels,
                                     const Gate& gate);
  // The first sample not yet looked at.
  std::int64_t Position() const;
  // The bit length the signal shows, in samples.
  double Bit() const { return bit_; }

  // How far the far transmitter's rate may be off the nominal, either way.
  static constexpr double kRateRange = 0.035;

 private:
  struct Look;
  // A start and a bit length, and how likely a character (or a run of them) is there.
  struct Placed {
    double start = 0.0;
    double bit = 0.0;
    double period = 0.0;  // from one start to the next
    double score = -1e300;
  };
  std::optional<FoundCharacter> NextLocked(Look& look);
  std::optional<FoundCharacter> NextHunting(Look& look);
  // The likeliest start from `from` to `to` of `run` characters in a row with bits `bit` long,
  // to a fraction of a sample.
  Placed Best(Look& look, std::int64_t from, std::int64_t to, int run, double bit,
              double period) const;
  // Roughly, bit by bit from the kept ratios: quick enough for every sample of a hunt.
  // The likeliest start of a run of characters while hunting: at the rate learned, or over
  // the range of rates when none is.
  Placed HuntBest(Look& look, std::int64_t from, std::int64_t to) const;
  // A run clearly likelier than `placed` in the character period after it (short of the next
  // character), else `placed`; empty while the history does not hold that period yet.
  std::optional<Placed> Later(Look& look, const Placed& placed) const;
  double RoughScore(Look& look, std::int64_t start, int run, double bit, double period) const;
  double FineScore(Look& look, double start, int run, double bit, double period) const;
  // The scorer's whole score of a character there.
  FrameScorer::Score Scored(Look& look, double start, double bit) const;
  Placed Refine(Look& look, double around, double reach, int run, double bit, double period) const;
  // A character from its start to the next one's, with the stop bits given.
  double Period(double bit, double stopBits) const;
  bool Plausible(Look& look, const FrameScorer::Score& score) const;
  bool StopIsMark(Look& look, const FrameScorer::Score& score) const;
  bool StartIsSpace(Look& look, const FrameScorer::Score& score) const;
  // After a framing error: false while the history does not hold the run to look at yet, or
  // when the lock was found in the wrong place and the sync hunts again.
  bool CheckPlace(Look& look);
  // After a character too weak to be taken: whether one of the next few holds the signal
  // again; empty while the history does not hold them yet.
  std::optional<bool> ComesBack(Look& look) const;
  std::optional<FoundCharacter> Coast(Look& look);
  // A character likelier than a pause on mark where one should follow the last.
  bool Follows(Look& look, const FrameScorer::Score& score) const;
  // The line holds mark, as strong as the signal's, where the next start bit should be.
  bool IdlesOnMark(Look& look) const;
  // The first start after a longer idle on mark than the stop bits; `wait` while the history
  // does not reach far enough yet.
  struct LateFind {
    bool wait = false;
    std::optional<Placed> placed;
  };
  LateFind LateStart(Look& look, std::int64_t from) const;
  std::optional<FoundCharacter> Resynchronised(Look& look, const Placed& placed);
  bool Leads(Look& look, const FrameScorer::Score& score) const;
  bool Energetic(Look& look, const FrameScorer::Score& score) const;
  bool HoldsUp(Look& look, const FrameScorer::Score& score) const;
  void Took(Look& look, double start, double bit);
  std::int64_t LastNeeded(double start) const;
  double ClampBit(double bit) const;
  void Follow(double found);
  // Counts a character found far from where it was expected; true when too many of the last
  // few were.
  bool OffTrack(double found);

  CharacterFrame frame_;
  FrameScorer scorer_;
  double nominalBit_;  // samples per bit at the nominal rate
  double bit_;         // samples per bit as the signal shows them
  double period_;      // samples per character, as followed
  double nominalPeriod_;
  double stopBits_;  // the far station's stop length, in bits, as the hunt found it
  bool locked_ = false;
  bool checkPlace_ = false;  // a framing error: the place of the lock is checked
  int coasted_ = 0;          // characters in a row taken through a null
  int run_ = 0;              // characters taken since the lock, through nulls too
  double expected_ = 0.0;    // where the next character should start while locked
  double timing_ = 0.0;      // the smoothed start of the last character
  std::int64_t huntFrom_ = 0;
  int followed_ = 0;        // characters followed since the tracker last started afresh
  std::uint8_t edges_ = 0;  // the last characters followed, one a bit: 1 where found far off
  struct Taken {
    double start = -1.0;
    ToneEnergies tones;  // what each tone held in it
  };
  Taken taken_;                 // the last character taken
  mutable StartScores scores_;  // the scorer's, of the starts weighed lately
};

}  // namespace stentor
