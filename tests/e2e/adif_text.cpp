#include "adif_text.h"

#include <cctype>

namespace stentor::e2e {
namespace {

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

bool PrintableAscii(std::string_view value) {
  for (char c : value) {
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) return false;
  }
  return true;
}

}  // namespace

AdifText ParseAdif(std::string_view text) {
  AdifText adif;
  std::size_t at = text.find('<');
  adif.preamble = std::string(text.substr(0, at));
  AdifText::Fields fields;
  bool inHeader = true;
  auto fail = [&adif](const std::string& why) {
    if (adif.problem.empty()) adif.problem = why;
  };
  while (at != std::string_view::npos && at < text.size()) {
    const std::size_t close = text.find('>', at);
    if (close == std::string_view::npos) {
      fail("unclosed data specifier at byte " + std::to_string(at));
      break;
    }
    const std::string_view inside = text.substr(at + 1, close - at - 1);
    const std::size_t colon = inside.find(':');
    const std::string name = Upper(inside.substr(0, colon));
    std::size_t next = close + 1;
    if (colon == std::string_view::npos) {
      if (name == "EOH" || name == "EOR") {
        if (name == "EOR") adif.records.push_back(fields);
        if (name == "EOH" && inHeader) adif.header = fields;
        fields.clear();
        inHeader = false;
        if (text.substr(next, 2) != "\r\n") fail("no CR LF after <" + name + ">");
      } else {
        fail("unknown tag <" + name + ">");
      }
    } else {
      const std::size_t length = std::stoul(std::string(inside.substr(colon + 1)));
      const std::string_view value = text.substr(next, length);
      if (!PrintableAscii(value)) fail(name + " holds bytes outside ASCII 32 to 126");
      if (text.substr(next + length, 1) != " ") fail(name + ": its length is not its bytes");
      if (fields.count(name) != 0) fail(name + " twice in one record");
      fields[name] = std::string(value);
      next += length;
    }
    at = text.find('<', next);
  }
  if (!fields.empty()) fail("fields after the last <EOR>");
  return adif;
}

}  // namespace stentor::e2e
