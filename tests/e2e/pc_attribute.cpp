#include "pc_attribute.h"

namespace stentor::e2e {
namespace {

constexpr int kLastPcColour = 15;
constexpr int kBlinkBit = 0x80;

}  // namespace

int PcColour(int terminalColour) {
  if (terminalColour < 0 || terminalColour > kLastPcColour) return terminalColour;
  return (terminalColour & 0x0A) | (terminalColour & 1) << 2 | (terminalColour & 4) >> 2;
}

int Foreground(const Cell& cell) {
  const bool boldLow = cell.bold && cell.foreground >= 0 && cell.foreground < 8;
  return PcColour(boldLow ? cell.foreground + 8 : cell.foreground);
}

int PcAttribute(const Cell& cell) {
  const int foreground = Foreground(cell);
  const int background = PcColour(cell.background);
  if (foreground < 0 || foreground > kLastPcColour || background < 0 || background > 7) return -1;
  return background << 4 | foreground | (cell.blink ? kBlinkBit : 0);
}

}  // namespace stentor::e2e
