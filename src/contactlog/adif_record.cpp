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
  AppendAdifField(out, "CALL", Upper(AdiText(TrimmedBlanks(c.Call))));
  AppendAdifField(out, "QSO_DATE", AdifDate(c.Start.date));
  AppendAdifField(out, "TIME_ON", AdifTime(c.Start.time));
  AppendAdifField(out, "QSO_DATE_OFF", AdifDate(c.End.date));
  AppendAdifField(out, "TIME_OFF", AdifTime(c.End.time));
  if (c.FrequencyMhz) {
    const std::string_view band = BandOf(*c.FrequencyMhz);
    if (!band.empty()) AppendAdifField(out, "BAND", band);
    AppendAdifField(out, "FREQ", Megahertz(*c.FrequencyMhz));
  }
  AppendAdifField(out, "MODE", "RTTY");
  AppendText(out, "RST_SENT", c.RstSent);
  AppendText(out, "RST_RCVD", c.RstRcvd);
  if (c.Serial > 0) AppendAdifField(out, "STX", std::to_string(c.Serial));
  AppendText(out, "NAME", c.Name);
  AppendText(out, "QTH", c.Qth);
  AppendText(out, "COMMENT", c.Comment);
  AppendText(out, "STATION_CALLSIGN", Upper(std::string(c.StationCall)));
  AppendText(out, "MY_GRIDSQUARE", c.MyGrid);
  const std::string watts = PowerInWatts(c.TxPower);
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
