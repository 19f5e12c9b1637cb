#include "tty_framing.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace stentor::e2e {

std::optional<TtyFraming> ReadTtyFraming(int fd) {
  termios2 settings{};
  if (::ioctl(fd, TCGETS2, &settings) != 0) return std::nullopt;
  TtyFraming framing;
  framing.speed = settings.c_ospeed;
  switch (settings.c_cflag & CSIZE) {
    case CS5:
      framing.dataBits = 5;
      break;
    case CS6:
      framing.dataBits = 6;
      break;
    case CS7:
      framing.dataBits = 7;
      break;
    default:
      framing.dataBits = 8;
      break;
  }
  framing.twoStopBits = (settings.c_cflag & CSTOPB) != 0;
  framing.parity = (settings.c_cflag & PARENB) != 0;
  return framing;
}

}  // namespace stentor::e2e
