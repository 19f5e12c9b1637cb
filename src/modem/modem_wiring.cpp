#include "modem/modem_wiring.h"

#include <algorithm>
#include <cctype>

namespace stentor {
namespace {

constexpr std::string_view kAudio = "audio";
constexpr std::string_view kWav = "wav:";

bool StartsWithAnyCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

bool IsSoundDeviceWiring(std::string_view wiring) {
  return StartsWithAnyCase(wiring, kAudio) &&
         (wiring.size() == kAudio.size() || wiring[kAudio.size()] == ':');
}

bool IsModemWiring(std::string_view wiring) {
  return IsSoundDeviceWiring(wiring) || StartsWithAnyCase(wiring, kWav);
}

}  // namespace stentor
