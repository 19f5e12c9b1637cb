#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace stentor {

// Watches the spectrum of the baseband around the two tones, a short transform every quarter
// of its length:
// - where the tones are: the frequency offset at which the pair of tone lobes holds the most
//   power, searched over the whole range while no signal is there and followed slowly (a few
//   Hz a second) while one is, so that a fading tone cannot pull it a shift away, and taken
//   where the tones went when they jump further than that (the far station retuned);
// - the noise floor: the mean power outside the two lobes, within the flat band;
// - whether a signal is there: the power in the two lobes over what noise alone would put
//   there: opening on a short average once both tones are seen and hold still (or, for a
//   signal that went a moment ago, where it was), closing when the last transforms find too
//   little;
// - that a pair is a station's: neither of its tones a steady line (a carrier not yet taken
//   out), whose level holds bit after bit where a keyed tone's drops in every character; and,
//   where both tones are seen, that they take turns from one bit to the next as keyed tones
//   do, about as clearly as tones that strong would, to open and to stay open (noise through a
//   receiver's narrow filter fills the band of a signal at 75 or 100 baud as the signal would,
//   so that the spectrum alone cannot tell them apart; speech and music raise both together).
class SpectrumWatch {
 public:
  struct Setup {
    double sampleRate = 0.0;  // of the baseband
    double markOffset = 0.0;  // nominal tone frequencies in the baseband, Hz
    double spaceOffset = 0.0;
    double baud = 45.45;
    double searchRange = 150.0;  // Hz either way
    double flatEdge = 0.0;       // Hz either side of 0 where the baseband is flat
  };

  explicit SpectrumWatch(const Setup& setup);

  // Takes one baseband sample; true when the estimates changed.
  bool Push(std::complex<float> sample);
  // Forgets what it has seen, which is no longer there (a carrier taken out of the audio):
  // no signal until the next transform of samples taken from now on finds one. turnsSeen:
  // the samples still show how the tones took turns (a station's steady mark, taken for a
  // carrier, let go once it keys: they lacked only that steady line).
  void Forget(bool turnsSeen = false);

  // The tones' offset from where they should be, in Hz.
  double Offset() const { return offset_; }
  // Noise power of one baseband sample; 0 until the first transform.
  double NoisePerSample() const { return noisePerSample_; }
  bool SignalPresent() const { return present_; }

 private:
  void Analyse();
  void Follow(double currentBins);
  // The tones have moved further than following reaches: taken where they are now.
  bool Moved(double currentBins);
  bool Returning() const;
  void Average(std::vector<float>& spectrum, double weight) const;
  // The bell that weighs a tone's lobe, centred on a place (in bins): the bins from `first`
  // on, their weights and the weights' sum.
  struct Bell {
    int first = 0;
    std::vector<double> weights;
    double sum = 0.0;
  };
  Bell BellAt(double centreBins) const;
  double BellWeight(int bin, double centreBins) const;
  // Mean power per bin in a tone's lobe, weighed towards its centre.
  double ToneLobe(const std::vector<float>& spectrum, double centreBins) const;
  double ToneLobe(const std::vector<float>& spectrum, const Bell& bell) const;
  // The two lobes of a pair of bells.
  std::pair<double, double> ToneLobes(const std::vector<float>& spectrum, const Bell& mark,
                                      const Bell& space) const;
  // The mark's and the space's lobes with the tones at the offset.
  std::pair<double, double> Lobes(const std::vector<float>& spectrum, double offsetBins) const;
  double LobePower(const std::vector<float>& spectrum, double offsetBins) const;
  double PairPower(const std::vector<float>& spectrum, double offsetBins) const;
  // The best offset in the range: of both tones together, or of the two lobes' sum.
  double Search(double fromBins, double toBins, bool pairs) const;
  double Search(const std::vector<float>& spectrum, double fromBins, double toBins,
                bool pairs) const;
  // The tones at the offset are one tone of a pair outside the range and what lies beside it:
  // that pair holds more than `ratio` times theirs.
  bool PairBeyond(const std::vector<float>& spectrum, double ratio) const;
  double FloorPower() const;
  // The bin of the short average holds a narrow line, far above the bins around it.
  bool LineAt(int bin) const;
  // What lies in a tone's lobe's span apart from any narrow line there: the median bin.
  double Background(const std::vector<float>& spectrum, double centreBins) const;
  // The tones' lobes stand clearly above what lies a little way off.
  bool Sharp(const std::vector<float>& spectrum) const;
  // Neither tone at the offset (in Hz) holds its level bit after bit through the last character
  // and a half, as a steady carrier does: a keyed tone drops in a bit of every character.
  bool Keyed(double offset) const;
  bool SteadyLine(double frequency) const;
  // The two tones at the offset take turns bit by bit, as a keyed signal's do.
  // newestOnly: over the shortest span alone, clearly.
  bool TakeTurns(double mark, double space, bool newestOnly) const;
  double ExpectedTurns(double mark, double space) const;
  // How far below 0 the turns' correlation over `bits` must reach: half what tones as strong as
  // the spectrum shows would give, and what noise alone gives only by a rare chance, the
  // stronger of the two or (onlyShortest) both.
  static double WantedTurns(double expected, std::size_t bits, bool onlyShortest);
  bool Untimely(double mark, double space) const;
  // The newest bits show the two tones rising and falling together, as no keyed signal's do.
  bool Together() const;
  // Open, in bits all taken since it opened, the tones take turns as clearly as to open.
  bool Confirms(double mark, double space) const;
  // Each tone's energy in one-bit windows half a bit apart, over the recent bits, into
  // turnMark_ and turnSpace_.
  void ToneWindows(double offset) const;
  // The correlation of the two tones' changes over one bit, in the last `bits` bits of those.
  double TurnCorrelation(std::size_t bits) const;
  void UpdatePresence();
  std::size_t BinOf(int bin) const;

  Setup setup_;
  std::size_t size_;
  std::size_t hop_;
  double binWidth_;
  double lobeBins_;  // half width of a tone's lobe
  std::vector<float> window_;
  // The tones' bells at the whole-bin offsets -bellReach_ ... bellReach_, which the searches
  // try at every transform: the same weights each time, worked out once.
  int bellReach_ = 0;
  std::vector<Bell> markBells_;
  std::vector<Bell> spaceBells_;
  // The bells at the last few offsets between whole bins asked for: the tones' place, where
  // they were, a shift either side, the best of a search, which a transform's following and
  // presence ask for several times, in turn.
  struct BellPair {
    double offsetBins = std::numeric_limits<double>::quiet_NaN();
    Bell mark;
    Bell space;
  };
  static constexpr std::size_t kBetweenKept = 8;
  mutable std::array<BellPair, kBetweenKept> between_;
  mutable std::size_t betweenNext_ = 0;  // the one to give up next
  std::vector<std::complex<float>> transform_;
  std::vector<std::complex<float>> twiddles_;  // of the transform's size
  double windowPower_ = 0.0;                   // sum of the window's squares
  std::vector<std::complex<float>> input_;     // the last `size_` samples, oldest at position_
  std::size_t position_ = 0;
  std::size_t sinceAnalysis_ = 0;
  std::size_t filled_ = 0;
  // The last kSteadyBits bits, oldest at recentPosition_: where a tone's level is
  // looked at bit by bit.
  std::size_t bitSamples_;
  std::vector<std::complex<float>> recent_;
  std::size_t recentPosition_ = 0;
  std::size_t recentFilled_ = 0;
  // ... of which the bits the tones' turns are looked at in: a carrier taken out since, in
  // them, changes none of its windows from one bit to the next.
  std::size_t turnFilled_ = 0;
  mutable std::vector<double> turnMark_;
  mutable std::vector<double> turnSpace_;
  std::vector<float> latest_;  // |X|^2 of the last transform
  std::vector<float> fast_;    // short average, for presence and the floor
  std::vector<float> slow_;    // long average, for following the tones
  double slowCount_ = 0.0;
  double offset_ = 0.0;
  double noisePerSample_ = 0.0;
  double floor_ = 0.0;
  double signalRatio_ = 0.0;  // tone-lobe power over the noise floor's share: ~1 for noise
  bool present_ = false;
  int fading_ = 0;    // transforms running that found too little signal
  int untimely_ = 0;  // looks running at which the tones, both there, did not take turns
  int sinceTurnsLooked_ = 0;
  std::size_t openFor_ = 0;  // transforms since the squelch opened
  // The signal the squelch is open on, or was last, showed its tones taking turns since it
  // opened: a place to come back to.
  bool confirmed_ = false;
  int rising_ = 0;  // transforms running that found enough, with the tones where they were
  double previousOffset_ = 0.0;
  double heldOffset_ = 0.0;  // where the tones were while a signal was last there
  double sinceHeld_ = 1e9;   // transforms since then
  int sinceElsewhere_ = 0;   // transforms followed since the whole range was last searched
};

}  // namespace stentor
