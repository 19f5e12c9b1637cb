#include "config/switch_word.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace stentor {
namespace {

constexpr std::array<std::string_view, 4> kOn{"on", "yes", "true", "1"};
constexpr std::array<std::string_view, 4> kOff{"off", "no", "false", "0"};

}  // namespace

bool ParseSwitchWord(std::string_view text, bool* value) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  std::string word(text);
  std::transform(word.begin(), word.end(), word.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (std::find(kOn.begin(), kOn.end(), word) != kOn.end()) {
    *value = true;
    return true;
  }
  if (std::find(kOff.begin(), kOff.end(), word) != kOff.end()) {
    *value = false;
    return true;
  }
  return false;
}

}  // namespace stentor
