#pragma once

#include <array>
#include <cstdint>

#include "contactlog/contact_log_settings.h"
#include "platform/counted_string.h"

namespace stentor {

// The station as the configuration describes it, read once at start-up and read-only after:
// the macro texts by the digit of their key (entry 0 is text0), the calls and station data,
// PortNumber (1 to 4 name a port), the log of contacts, and whether a received space returns
// to letters.
struct Station {
  std::array<CountedString, 10> MacroTexts;
  CountedString DxCall;
  CountedString MyCall;
  CountedString MyName;
  CountedString MyQth;
  CountedString MyQraloc;
  CountedString MyTrx;
  CountedString MySoft;
  CountedString MyPower;
  CountedString My1dant;
  CountedString My2dant;
  CountedString My3dant;
  std::int16_t PortNumber = 0;
  ContactLogSettings log;       // the [log] section
  bool unshiftOnSpace = false;  // [rtty] unshift
};

}  // namespace stentor
