#pragma once

#include <string>

#include "modem/afsk_tones.h"

namespace stentor {

// How the radio's push-to-talk follows RTS.
struct PttWiring {
  enum class Kind { None, SerialRts, SerialDtr, Hamlib, Rigctld };
  Kind via = Kind::None;
  std::string device;              // the serial device for SerialRts and SerialDtr
  int rigModel = 0;                // hamlib's model number
  std::string rigPort;             // hamlib's port: a device path
  int rigBaud = 0;                 // the rig's serial rate; 0 for hamlib's default
  std::string host = "localhost";  // rigctld
  int port = 4532;

  bool operator==(const PttWiring&) const = default;
};

// The [modem] section: the sound-card modem's tones, level and PTT.
struct ModemSettings {
  double mark = 2125.0;  // Hz
  double shift = 170.0;  // Hz, the space above the mark
  bool reverse = false;  // mark and space swapped
  double txLevel = 0.5;  // peak of the transmitted audio, 0 to 1 of full scale
  PttWiring ptt;
  // One line naming the first key with a value that cannot be used, and why; "" when all
  // are good. A modem line with a problem here is absent.
  std::string problem;

  AfskTones Tones() const { return TonesFor(mark, shift, reverse); }
};

}  // namespace stentor
