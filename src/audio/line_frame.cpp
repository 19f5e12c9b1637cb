#include "audio/line_frame.h"

namespace stentor {
namespace {

FrameParity FrameParityOf(LineParity parity) {
  switch (parity) {
    case LineParity::Odd:
      return FrameParity::Odd;
    case LineParity::Even:
      return FrameParity::Even;
    case LineParity::Mark:
      return FrameParity::Mark;
    case LineParity::Space:
      return FrameParity::Space;
    case LineParity::None:
      break;
  }
  return FrameParity::None;
}

}  // namespace

CharacterFrame FrameFor(const LineSettings& settings) {
  CharacterFrame frame;
  frame.baud = Baud(settings);
  frame.dataBits = settings.dataBits;
  frame.parity = FrameParityOf(settings.parity);
  frame.stopHalves = HalfBitsPerCharacter(settings) - 2 * frame.LeadingBits();
  return frame;
}

}  // namespace stentor
