#include "contactlog/contact_log_settings.h"

#include <array>
#include <cctype>
#include <charconv>

namespace stentor {
namespace {

std::string Trimmed(std::string text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct SwitchWord {
  std::string_view word;
  bool value;
};
constexpr std::array<SwitchWord, 8> kSwitchWords{{{"on", true},
                                                  {"yes", true},
                                                  {"true", true},
                                                  {"1", true},
                                                  {"off", false},
                                                  {"no", false},
                                                  {"false", false},
                                                  {"0", false}}};

void ReadSwitch(const std::string& text, bool* value) {
  for (const SwitchWord& w : kSwitchWords) {
    if (Lower(text) == w.word) *value = w.value;
  }
}

void ReadNumber(const std::string& text, int* value) {
  int number = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
  if (result.ec == std::errc() && result.ptr == text.data() + text.size() && number >= 0) {
    *value = number;
  }
}

}  // namespace

ContactLogSettings ParseContactLogSettings(
    const std::function<std::string(std::string_view key)>& lookup) {
  ContactLogSettings settings;
  ReadSwitch(Trimmed(lookup("utc")), &settings.utc);
  if (std::string file = Trimmed(lookup("adif")); !file.empty()) settings.adifFile = file;
  ReadNumber(Trimmed(lookup("nr")), &settings.firstNumber);
  return settings;
}

}  // namespace stentor
