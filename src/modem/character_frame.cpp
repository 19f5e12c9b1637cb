#include "modem/character_frame.h"

#include <bit>

namespace stentor {
namespace {

bool ParityBitIsMark(FrameParity parity, std::uint8_t data) {
  const bool odd = (std::popcount(data) & 1) != 0;
  switch (parity) {
    case FrameParity::Odd:
      return !odd;
    case FrameParity::Even:
      return odd;
    case FrameParity::Mark:
      return true;
    case FrameParity::Space:
    case FrameParity::None:
      break;
  }
  return false;
}

}  // namespace

bool FrameBitIsMark(const CharacterFrame& frame, std::uint8_t byte, int index) {
  if (index <= 0) return false;
  const auto data = static_cast<std::uint8_t>(byte & ((1u << frame.dataBits) - 1));
  if (index <= frame.dataBits) return ((data >> (index - 1)) & 1) != 0;
  if (index < frame.LeadingBits()) return ParityBitIsMark(frame.parity, data);
  return true;
}

}  // namespace stentor
