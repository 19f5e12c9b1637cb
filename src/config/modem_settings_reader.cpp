#include "config/modem_settings_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

#include "config/switch_word.h"

namespace stentor {
namespace {

constexpr double kLowestTone = 300.0;
constexpr double kHighestTone = 3500.0;
constexpr double kLeastShift = 20.0;
constexpr double kMostShift = 1000.0;

std::string Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return std::string(text);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool ParseNumber(std::string_view text, double* value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, *value);
  return result.ec == std::errc() && result.ptr == end && std::isfinite(*value);
}

bool ParseWhole(std::string_view text, int* value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, *value);
  return result.ec == std::errc() && result.ptr == end;
}

// "A:B:C" split at the colons, at most `parts` pieces (the last keeps any further colons).
std::vector<std::string> Split(std::string_view text, std::size_t parts) {
  std::vector<std::string> pieces;
  while (pieces.size() + 1 < parts) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) break;
    pieces.emplace_back(text.substr(0, colon));
    text.remove_prefix(colon + 1);
  }
  pieces.emplace_back(text);
  return pieces;
}

bool ParseHamlib(std::string_view rest, PttWiring* wiring, std::string* why) {
  const std::vector<std::string> pieces = Split(rest, 3);
  if (pieces.size() < 2 || !ParseWhole(pieces[0], &wiring->rigModel) || wiring->rigModel <= 0 ||
      pieces[1].empty()) {
    *why = "hamlib takes a rig model number and a port: hamlib:MODEL:PORT[:BAUD]";
    return false;
  }
  wiring->rigPort = pieces[1];
  if (pieces.size() == 3 && (!ParseWhole(pieces[2], &wiring->rigBaud) || wiring->rigBaud <= 0)) {
    *why = "the rig's rate is not a whole number of baud";
    return false;
  }
  wiring->via = PttWiring::Kind::Hamlib;
  return true;
}

bool ParseRigctld(std::string_view rest, PttWiring* wiring, std::string* why) {
  wiring->via = PttWiring::Kind::Rigctld;
  if (rest.empty()) return true;
  const std::vector<std::string> pieces = Split(rest, 2);
  if (!pieces[0].empty()) wiring->host = pieces[0];
  if (pieces.size() == 2 &&
      (!ParseWhole(pieces[1], &wiring->port) || wiring->port <= 0 || wiring->port > 65535)) {
    *why = "rigctld's port is not a TCP port number";
    return false;
  }
  return true;
}

}  // namespace

bool ParsePttWiring(std::string_view value, PttWiring* wiring, std::string* why) {
  *wiring = PttWiring{};
  const std::string text = Trimmed(value);
  const std::size_t colon = text.find(':');
  const std::string kind = Lower(text.substr(0, colon));
  const std::string rest = colon == std::string::npos ? "" : text.substr(colon + 1);
  if (kind.empty() || kind == "none") {
    if (rest.empty()) return true;
  } else if (kind == "rts" || kind == "dtr") {
    if (!rest.empty()) {
      wiring->via = kind == "rts" ? PttWiring::Kind::SerialRts : PttWiring::Kind::SerialDtr;
      wiring->device = rest;
      return true;
    }
    *why = kind + " takes a serial device: " + kind + ":/dev/ttyUSB1";
    return false;
  } else if (kind == "hamlib") {
    return ParseHamlib(rest, wiring, why);
  } else if (kind == "rigctld") {
    return ParseRigctld(rest, wiring, why);
  }
  *why = "not none, rts:DEVICE, dtr:DEVICE, hamlib:MODEL:PORT or rigctld[:HOST[:PORT]]";
  return false;
}

ModemSettings ParseModemSettings(const std::function<std::string(std::string_view key)>& lookup) {
  ModemSettings settings;
  const auto fail = [&](std::string_view key, const std::string& value, const std::string& why) {
    if (settings.problem.empty()) {
      settings.problem = "[modem] " + std::string(key) + "=" + value + ": " + why;
    }
  };
  const auto number = [&](std::string_view key, double* field, double low, double high,
                          const char* unit) {
    const std::string value = Trimmed(lookup(key));
    if (value.empty()) return;
    double parsed = 0.0;
    if (!ParseNumber(value, &parsed) || parsed < low || parsed > high) {
      fail(key, value,
           "not a number from " + std::to_string(static_cast<int>(low)) + " to " +
               std::to_string(static_cast<int>(high)) + unit);
      return;
    }
    *field = parsed;
  };
  number("mark", &settings.mark, kLowestTone, kHighestTone, " Hz");
  number("shift", &settings.shift, kLeastShift, kMostShift, " Hz");
  double percent = settings.txLevel * 100.0;
  number("txlevel", &percent, 0.0, 100.0, " (percent of full scale)");
  settings.txLevel = percent / 100.0;
  const std::string reverse = Trimmed(lookup("reverse"));
  if (!reverse.empty() && !ParseSwitchWord(reverse, &settings.reverse)) {
    fail("reverse", reverse, "not on or off");
  }
  if (settings.problem.empty() && settings.mark + settings.shift > kHighestTone) {
    fail("shift", Trimmed(lookup("shift")),
         "puts the upper tone above " + std::to_string(static_cast<int>(kHighestTone)) + " Hz");
  }
  const std::string ptt = Trimmed(lookup("ptt"));
  std::string why;
  if (!ParsePttWiring(ptt, &settings.ptt, &why)) fail("ptt", ptt, why);
  return settings;
}

ModemSettings ReadModemSettings(const IniFile& ini) {
  return ParseModemSettings(
      [&ini](std::string_view key) { return ini.ReadString("modem", CountedString(key)).Str(); });
}

}  // namespace stentor
