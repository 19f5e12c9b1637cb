#pragma once

#include <string>

#include "modem/afsk_tones.h"

namespace stentor {

// How the radio's push-to-talk follows RTS.
struct PttWiring {
  enum class Kind { None, SerialRts, SerialDtr, Hamlib, Rigctld };
  Kind Via = Kind::None;
  std::string Device;              // the serial device for SerialRts and SerialDtr
  int RigModel = 0;                // hamlib's model number
  std::string RigPort;             // hamlib's port: a device path
  int RigBaud = 0;                 // the rig's serial rate; 0 for hamlib's default
  std::string Host = "localhost";  // rigctld
  int Port = 4532;

  bool operator==(const PttWiring&) const = default;
};

// The [modem] section: the sound-card modem's tones, level and PTT.
struct ModemSettings {
  double Mark = 2125.0;  // Hz
  double Shift = 170.0;  // Hz, the space above the mark
  bool Reverse = false;  // mark and space swapped
  double TxLevel = 0.5;  // peak of the transmitted audio, 0 to 1 of full scale
  PttWiring Ptt;
  // One line naming the first key with a value that cannot be used, and why; "" when all
  // are good. A modem line with a problem here is absent.
  std::string Problem;

  AfskTones Tones() const { return TonesFor(Mark, Shift, Reverse); }
};

}  // namespace stentor
