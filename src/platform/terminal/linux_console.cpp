#include "platform/terminal/linux_console.h"

#include <linux/keyboard.h>
#include <linux/tiocl.h>
#include <sys/ioctl.h>

#include "platform/keyboard.h"

namespace stentor {
namespace {

constexpr unsigned Bit(int kg) {
  return 1u << kg;
}

}  // namespace

std::optional<std::uint8_t> ConsoleShiftBits(int fd) {
  char arg = TIOCL_GETSHIFTSTATE;
  if (ioctl(fd, TIOCLINUX, &arg) != 0) return std::nullopt;
  const auto state = static_cast<unsigned char>(arg);
  std::uint8_t bits = 0;
  if ((state & Bit(KG_SHIFTR)) != 0) bits |= shift_bits::kRightShift;
  if ((state & (Bit(KG_SHIFT) | Bit(KG_SHIFTL))) != 0 && (state & Bit(KG_SHIFTR)) == 0) {
    bits |= shift_bits::kLeftShift;
  }
  if ((state & (Bit(KG_CTRL) | Bit(KG_CTRLL) | Bit(KG_CTRLR))) != 0) bits |= shift_bits::kCtrl;
  if ((state & (Bit(KG_ALT) | Bit(KG_ALTGR))) != 0) bits |= shift_bits::kAlt;
  return bits;
}

}  // namespace stentor
