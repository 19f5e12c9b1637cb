#include "platform/lines/audio/character_frame.h"

#include <bit>

namespace stentor {
namespace {

bool ParityBitIsMark(LineParity parity, std::uint8_t data) {
  const bool odd = (std::popcount(data) & 1) != 0;
  switch (parity) {
    case LineParity::Odd:
      return !odd;
    case LineParity::Even:
      return odd;
    case LineParity::Mark:
      return true;
    case LineParity::Space:
    case LineParity::None:
      break;
  }
  return false;
}

}  // namespace

CharacterFrame FrameFor(const LineSettings& settings) {
  CharacterFrame frame;
  frame.Baud = Baud(settings);
  frame.DataBits = settings.DataBits;
  frame.Parity = settings.Parity;
  frame.StopHalves = HalfBitsPerCharacter(settings) - 2 * frame.LeadingBits();
  return frame;
}

bool FrameBitIsMark(const CharacterFrame& frame, std::uint8_t byte, int index) {
  if (index <= 0) return false;
  const auto data = static_cast<std::uint8_t>(byte & ((1u << frame.DataBits) - 1));
  if (index <= frame.DataBits) return ((data >> (index - 1)) & 1) != 0;
  if (index < frame.LeadingBits()) return ParityBitIsMark(frame.Parity, data);
  return true;
}

}  // namespace stentor
