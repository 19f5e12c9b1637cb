#include "config/com_wiring_reader.h"

#include <string>

#include "config/text_functions.h"

namespace stentor {
namespace {

constexpr std::string_view kLoopback = "loopback";
// A serial port served over the network; "telnet://" is taken as another name for it.
constexpr std::string_view kNetworkScheme = "rfc2217://";
constexpr std::string_view kTelnetScheme = "telnet://";

bool StartsWithAnyCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && UpperAscii(CountedString(text.substr(0, prefix.size()))) ==
                                             UpperAscii(CountedString(prefix));
}

// The wiring as the platform takes it: the loopback plug and network schemes in one spelling.
std::string LineWiring(const CountedString& value) {
  const std::string text = value.Str();
  if (UpperAscii(value) == UpperAscii(CountedString(kLoopback))) return std::string(kLoopback);
  for (const std::string_view scheme : {kNetworkScheme, kTelnetScheme}) {
    if (StartsWithAnyCase(text, scheme)) {
      return std::string(kNetworkScheme) + text.substr(scheme.size());
    }
  }
  return text;
}

}  // namespace

ComWiring ReadComWiring(const IniFile& ini) {
  ComWiring wiring;
  for (std::size_t port = 0; port < wiring.lines.size(); ++port) {
    const CountedString key("com" + std::to_string(port + 1));
    wiring.lines[port] = LineWiring(TrimSpaces(ini.ReadString("comport", key)));
  }
  return wiring;
}

}  // namespace stentor
