// Only the kernel's termios2 header here: it cannot be mixed with the C library's termios.
#include "platform/lines/tty_control.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace stentor {
namespace {

int Result(int status) {
  return status == 0 ? 0 : errno;
}

tcflag_t SizeFlag(int dataBits) {
  switch (dataBits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

int DataBitsOf(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5:
      return 5;
    case CS6:
      return 6;
    case CS7:
      return 7;
    default:
      return 8;
  }
}

tcflag_t ParityFlags(LineParity parity) {
  switch (parity) {
    case LineParity::Odd:
      return PARENB | PARODD;
    case LineParity::Even:
      return PARENB;
    case LineParity::Mark:
      return PARENB | CMSPAR | PARODD;
    case LineParity::Space:
      return PARENB | CMSPAR;
    case LineParity::None:
      break;
  }
  return 0;
}

LineParity ParityOf(tcflag_t cflag) {
  if (!(cflag & PARENB)) return LineParity::None;
  const bool odd = (cflag & PARODD) != 0;
  if (cflag & CMSPAR) return odd ? LineParity::Mark : LineParity::Space;
  return odd ? LineParity::Odd : LineParity::Even;
}

void MakeRaw(termios2& t) {
  t.c_iflag = 0;  // no flow control, no translation; breaks read as NUL as on the chip
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cc[VMIN] = 1;  // a non-blocking read then says EAGAIN when nothing is there
  t.c_cc[VTIME] = 0;
}

}  // namespace

int SetTty(int fd, const LineSettings& settings, TtyHeld* held) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return errno;
  MakeRaw(t);
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT) | CSIZE | CSTOPB | PARENB |
                                      PARODD | CMSPAR | CRTSCTS);
  t.c_cflag |=
      BOTHER | SizeFlag(settings.dataBits) | ParityFlags(settings.parity) | CREAD | CLOCAL | HUPCL;
  if (settings.longStop) t.c_cflag |= CSTOPB;
  t.c_ospeed = WholeBaud(settings);
  t.c_ispeed = t.c_ospeed;  // no input rate bits: the input runs at the output rate
  if (ioctl(fd, TCSETS2, &t) != 0) return errno;
  termios2 back{};
  if (ioctl(fd, TCGETS2, &back) != 0) return errno;
  held->dataBits = DataBitsOf(back.c_cflag);
  held->parity = ParityOf(back.c_cflag);
  held->longStop = (back.c_cflag & CSTOPB) != 0;
  held->baud = back.c_ospeed;
  return 0;
}

int SetTtyWires(int fd, ModemWires wires) {
  int bits = 0;
  if (ioctl(fd, TIOCMGET, &bits) != 0) return errno;
  bits &= ~(TIOCM_DTR | TIOCM_RTS);
  if (wires.dtr) bits |= TIOCM_DTR;
  if (wires.rts) bits |= TIOCM_RTS;
  return Result(ioctl(fd, TIOCMSET, &bits));
}

int ReadTtyInputs(int fd, ModemInputs* inputs) {
  int bits = 0;
  if (ioctl(fd, TIOCMGET, &bits) != 0) return errno;
  inputs->cts = (bits & TIOCM_CTS) != 0;
  inputs->dsr = (bits & TIOCM_DSR) != 0;
  inputs->ri = (bits & TIOCM_RI) != 0;
  inputs->dcd = (bits & TIOCM_CD) != 0;
  return 0;
}

int TtyOutputQueue(int fd, std::size_t* bytes) {
  int queued = 0;
  if (ioctl(fd, TIOCOUTQ, &queued) != 0) return errno;
  *bytes = queued > 0 ? static_cast<std::size_t>(queued) : 0;
  return 0;
}

int MakeTtyExclusive(int fd) {
  return Result(ioctl(fd, TIOCEXCL));
}

void ReleaseTtyExclusive(int fd) {
  ioctl(fd, TIOCNXCL);
}

void DiscardTtyOutput(int fd) {
  ioctl(fd, TCFLSH, TCOFLUSH);
}

void DiscardTtyInput(int fd) {
  ioctl(fd, TCFLSH, TCIFLUSH);
}

struct SavedTty::Settings {
  termios2 value{};
};

SavedTty::SavedTty() = default;
SavedTty::~SavedTty() = default;

int SavedTty::Save(int fd) {
  auto saved = std::make_unique<Settings>();
  if (ioctl(fd, TCGETS2, &saved->value) != 0) return errno;
  settings_ = std::move(saved);
  return 0;
}

void SavedTty::Restore(int fd) const {
  if (settings_) ioctl(fd, TCSETS2, &settings_->value);
}

void SavedTty::RestoreAtZeroSpeed(int fd) const {
  if (!settings_) return;
  termios2 t = settings_->value;
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  t.c_ospeed = 0;
  t.c_ispeed = 0;
  ioctl(fd, TCSETS2, &t);
}

}  // namespace stentor
