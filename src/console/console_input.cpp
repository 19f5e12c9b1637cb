#include "console/console.h"
#include "console/console_impl.h"

namespace stentor {

// The keyboard check notes Ctrl-Break too: a program that only polls for keys while idle
// ends at once, not at its next output.
bool Console::KeyReady() {
  impl_->CheckBreak();
  return impl_->pendingScan.has_value() || pc_.KeyReady();
}

// Waits for a key as the BIOS does, with a Ctrl-Break noted meanwhile ending the program at
// once rather than at the key after it.
std::uint8_t Console::NextKey() {
  impl_->CheckBreak();
  if (impl_->pendingScan) {
    const std::uint8_t scan = *impl_->pendingScan;
    impl_->pendingScan.reset();
    return scan;
  }
  while (!pc_.KeyReady()) {
    pc_.ReleaseTimeSlice();
    impl_->CheckBreak();
  }
  const BiosKey key = pc_.ReadKey();
  if (key.character == 0) impl_->pendingScan = key.scan;
  return key.character;
}

std::uint8_t Console::ShiftFlags() {
  return pc_.ShiftFlags();
}

void Console::MouseStart() {
  Mouse& mouse = pc_.MouseDriver();
  if (mouse.Installed()) mouse.Reset();
}

void Console::MousePointerOn() {
  Mouse& mouse = pc_.MouseDriver();
  if (mouse.Installed()) mouse.ShowPointer();
}

bool Console::LeftClicks(std::uint16_t& count, std::uint8_t& column, std::uint8_t& row) {
  const MousePresses presses = pc_.LeftPresses();
  count = presses.count;
  column = presses.column;
  row = presses.row;
  return count != 0;
}

}  // namespace stentor
