#pragma once

#include <string>

#include "console/console.h"
#include "platform/counted_string.h"
#include "platform/dos.h"

namespace stentor {

// The values the placeholders of a macro text stand for.
struct MacroValues {
  CountedString DxCall;
  CountedString MyCall;
  CountedString MyName;
  CountedString MyQth;
};

// The values of the exchange placeholders, replaced after the four of the station with the
// same rules: "@RST" the report sent, "@NR" the next contact's serial number (three digits at
// least), "@UTC" the time in UTC as hhmm.
struct ExchangeValues {
  std::string rst = "599";
  std::string nr = "001";
  std::string utc;
};

// The text with "@DXCALL", "@MYCALL", "@MYNAME" and "@MYQTH" replaced, in that order, by
// the current values; each search starts again at the first character, and the text is cut
// at 255 characters after every replacement. A value that holds its own placeholder is
// inserted as it is: the text it brought in is not searched again for that placeholder.
// Then "@RST", "@NR" and "@UTC" the same way, from exchange.
CountedString ExpandPlaceholders(const MacroValues& values, const CountedString& text,
                                 const ExchangeValues& exchange = {});

// The transmit queue with a macro appended, and whether the 255 characters cut some of it.
struct MacroQueue {
  CountedString queue;
  bool cut = false;
};

// txBuffer (the transmit queue) with the macro text and a CR appended and the placeholders
// expanded over the whole of it; cut when the expanded text did not fit whole.
MacroQueue AppendMacro(const CountedString& txBuffer, const MacroValues& values,
                       const CountedString& macro, const ExchangeValues& exchange = {});

}  // namespace stentor
