#pragma once

#include <optional>
#include <string>

#include "platform/clock.h"

namespace stentor {

// One contact as the operator logs it. Texts are as typed (code page 866 bytes); times are
// UTC, as every log of contacts keeps them.
struct Contact {
  std::string Call;
  CivilTime Start;  // when the call was entered (or the transmitter first keyed)
  CivilTime End;    // when it was logged
  std::string RstSent = "599";
  std::string RstRcvd = "599";
  std::string Name;
  std::string Qth;
  std::string Comment;
  int Serial = 0;  // the number sent with the exchange; 0 for none
  // The station's own data.
  std::string StationCall;
  std::string MyGrid;
  std::string TxPower;                 // as configured ("100 W"); written only when a number
  std::optional<double> FrequencyMhz;  // from the rig, when one is wired
};

}  // namespace stentor
