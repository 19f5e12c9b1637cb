#include "contactlog/adif_record.h"

#include <cctype>
#include <cstdio>

#include "contactlog/adi_text.h"
#include "contactlog/adif_field.h"
#include "contactlog/band_plan.h"

namespace stentor {
namespace {

std::string_view TrimmedBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void AppendText(std::string& out, std::string_view name, std::string_view value) {
  const std::string ascii = AdiText(TrimmedBlanks(value));
  if (!ascii.empty()) AppendAdifField(out, name, ascii);
}

std::string Megahertz(double mhz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", mhz);
  return text;
}

}  // namespace

std::string AdifHeader(std::string_view programVersion, const CivilTime& createdUtc) {
  std::string out = "Stentor contact log\r\n";
  AppendAdifField(out, "ADIF_VER", kAdifVersion);
  AppendAdifField(out, "PROGRAMID", kAdifProgramId);
  AppendAdifField(out, "PROGRAMVERSION", programVersion);
  AppendAdifField(out, "CREATED_TIMESTAMP",
                  AdifDate(createdUtc.date) + " " + AdifTime(createdUtc.time));
  out += "<EOH>\r\n";
  return out;
}

std::string AdifRecord(const Contact& c) {
  std::string out;
  AppendAdifField(out, "CALL", Upper(AdiText(TrimmedBlanks(c.call))));
  AppendAdifField(out, "QSO_DATE", AdifDate(c.start.date));
  AppendAdifField(out, "TIME_ON", AdifTime(c.start.time));
  AppendAdifField(out, "QSO_DATE_OFF", AdifDate(c.end.date));
  AppendAdifField(out, "TIME_OFF", AdifTime(c.end.time));
  if (c.frequencyMhz) {
    const std::string_view band = BandOf(*c.frequencyMhz);
    if (!band.empty()) AppendAdifField(out, "BAND", band);
    AppendAdifField(out, "FREQ", Megahertz(*c.frequencyMhz));
  }
  AppendAdifField(out, "MODE", "RTTY");
  AppendText(out, "RST_SENT", c.rstSent);
  AppendText(out, "RST_RCVD", c.rstRcvd);
  if (c.serial > 0) AppendAdifField(out, "STX", std::to_string(c.serial));
  AppendText(out, "NAME", c.name);
  AppendText(out, "QTH", c.qth);
  AppendText(out, "COMMENT", c.comment);
  AppendText(out, "STATION_CALLSIGN", Upper(std::string(c.stationCall)));
  AppendText(out, "MY_GRIDSQUARE", c.myGrid);
  const std::string watts = PowerInWatts(c.txPower);
  if (!watts.empty()) AppendAdifField(out, "TX_PWR", watts);
  out += "<EOR>\r\n";
  return out;
}

std::string PowerInWatts(std::string_view power) {
  std::string_view text = TrimmedBlanks(power);
  std::size_t digits = 0;
  bool point = false;
  while (digits < text.size() && (std::isdigit(static_cast<unsigned char>(text[digits])) != 0 ||
                                  (text[digits] == '.' && !point))) {
    point = point || text[digits] == '.';
    ++digits;
  }
  const std::string_view number = text.substr(0, digits);
  if (number.empty() || number == "." || number.back() == '.') return {};
  const std::string_view unit = TrimmedBlanks(text.substr(digits));
  if (!unit.empty() && unit != "W" && unit != "w") return {};
  return std::string(number);
}

}  // namespace stentor
