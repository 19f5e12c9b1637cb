#pragma once

#include <string>
#include <string_view>

#include "contactlog/contact.h"
#include "platform/clock.h"

namespace stentor {

inline constexpr std::string_view kAdifVersion = "3.1.4";
inline constexpr std::string_view kAdifProgramId = "Stentor";

// The header a new file starts with: a line of text, then ADIF_VER, PROGRAMID,
// PROGRAMVERSION and CREATED_TIMESTAMP (UTC), then <EOH> and a line end.
std::string AdifHeader(std::string_view programVersion, const CivilTime& createdUtc);

// One record on one line, ended by <EOR> and CR LF: CALL (in capitals), QSO_DATE, TIME_ON,
// QSO_DATE_OFF, TIME_OFF, BAND and FREQ (when the frequency is known), MODE, RST_SENT,
// RST_RCVD, STX (when the contact has a serial number), NAME, QTH and COMMENT (when given),
// STATION_CALLSIGN, MY_GRIDSQUARE (when set) and TX_PWR (when the power is a number). Texts
// are in ASCII (AdiText), lengths in bytes.
std::string AdifRecord(const Contact& contact);

// The number of watts in a configured power ("100", "100 W", "5w", "0.5 W"); empty when the
// text is no such number.
std::string PowerInWatts(std::string_view power);

}  // namespace stentor
