#include "contactlog/adif_field.h"

#include <cstdio>

namespace stentor {

void AppendAdifField(std::string& out, std::string_view name, std::string_view value) {
  out += '<';
  out += name;
  out += ':';
  out += std::to_string(value.size());
  out += '>';
  out += value;
  out += ' ';
}

std::string AdifDate(const DosDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04u%02u%02u", static_cast<unsigned>(date.year) % 10000,
                static_cast<unsigned>(date.month) % 100, static_cast<unsigned>(date.day) % 100);
  return text;
}

std::string AdifTime(const TimeOfDay& time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u%02u%02u", static_cast<unsigned>(time.hour) % 100,
                static_cast<unsigned>(time.minute) % 100, static_cast<unsigned>(time.second) % 100);
  return text;
}

}  // namespace stentor
