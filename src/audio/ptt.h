#pragma once

#include <memory>
#include <optional>
#include <string>

#include "modem/modem_settings.h"

namespace stentor {

// The radio's push-to-talk as the modem line keys it.
class Ptt {
 public:
  virtual ~Ptt() = default;
  // Whether it can be set up, checked without keying anything; a reason when not.
  virtual bool Usable(std::string* problem) = 0;
  // Sets it up, unkeyed.
  virtual bool Open(std::string* problem) = 0;
  // Unkeys and lets it go.
  virtual void Close() = 0;
  // Keys or unkeys the transmitter; false with a reason when the radio did not take it.
  virtual bool Set(bool keyed, std::string* problem) = 0;
  // The rig's dial frequency in MHz, when it is open and is a rig that can tell it.
  virtual std::optional<double> FrequencyMhz() { return std::nullopt; }
};

// The PTT as the wiring names it.
std::unique_ptr<Ptt> MakePtt(const PttWiring& wiring);

}  // namespace stentor
