#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>

#include "modem/afsk_tones.h"
#include "modem/character_frame.h"

namespace stentor {

// Turns characters into phase-continuous audio frequency-shift keying: each queued character
// goes out as its frame of mark and space tones at the frame's rate, one after the other; with
// none queued the mark tone holds while keyed, and silence follows when not. Bit edges fall on
// the nearest sample, with no drift over any length of text.
class AfskModulator {
 public:
  // level: the peak amplitude, 0 to 1 of full scale.
  AfskModulator(double sampleRate, AfskTones tones, double level);

  void SetFrame(const CharacterFrame& frame) { frame_ = frame; }
  void Queue(std::uint8_t byte) { queue_.push_back(byte); }
  // Characters queued, the one on the air included.
  std::size_t Backlog() const { return queue_.size(); }

  void Generate(std::span<float> out, bool keyed);

 private:
  double NextFrequency(bool keyed);

  double sampleRate_;
  AfskTones tones_;
  double level_;
  CharacterFrame frame_;
  std::deque<std::uint8_t> queue_;
  double bitTime_ = 0.0;  // bits into the character on the air
  double phase_ = 0.0;    // in cycles, 0 to 1
};

}  // namespace stentor
