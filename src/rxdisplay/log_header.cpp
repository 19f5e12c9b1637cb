#include "rxdisplay/log_header.h"

#include <string_view>

namespace stentor {
namespace {

constexpr std::string_view kLead = "----------------------- logon on ";
constexpr std::string_view kTrail = "--------------------------------------";

}  // namespace

std::string LogHeader(const DosDate& date) {
  std::string header(kLead);
  header +=
      std::to_string(date.day) + ":" + std::to_string(date.month) + ":" + std::to_string(date.year);
  header += kTrail;
  return header;
}

}  // namespace stentor
