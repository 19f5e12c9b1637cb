#pragma once

#include <optional>
#include <string>

#include "platform/clock.h"

namespace stentor {

// One contact as the operator logs it. Texts are as typed (code page 866 bytes); times are
// UTC, as every log of contacts keeps them.
struct Contact {
  std::string call;
  CivilTime start;  // when the call was entered (or the transmitter first keyed)
  CivilTime end;    // when it was logged
  std::string rstSent = "599";
  std::string rstRcvd = "599";
  std::string name;
  std::string qth;
  std::string comment;
  int serial = 0;  // the number sent with the exchange; 0 for none
  // The station's own data.
  std::string stationCall;
  std::string myGrid;
  std::string txPower;                 // as configured ("100 W"); written only when a number
  std::optional<double> frequencyMhz;  // from the rig, when one is wired
};

}  // namespace stentor
