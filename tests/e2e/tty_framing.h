#pragma once

#include <optional>

namespace stentor::e2e {

// What a tty holds, read with TCGETS2 (the exact rate, custom rates included). On a pty's
// master it is the slave's settings: what the program set on its port, as far as a
// pseudo-terminal keeps it (the rate and the stop setting; it always holds 8 data bits).
struct TtyFraming {
  unsigned speed = 0;        // output rate in baud
  int dataBits = 0;          // 5 to 8
  bool twoStopBits = false;  // CSTOPB (1.5 stop bits with 5 data bits on a UART)
  bool parity = false;       // PARENB
};

// Nothing when the settings cannot be read.
std::optional<TtyFraming> ReadTtyFraming(int fd);

}  // namespace stentor::e2e
