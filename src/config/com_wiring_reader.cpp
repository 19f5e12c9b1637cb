#include "config/com_wiring_reader.h"

#include <string>

#include "config/text_functions.h"

namespace stentor {
namespace {

constexpr std::string_view kLoopback = "loopback";

}  // namespace

ComWiring ReadComWiring(const IniFile& ini) {
  ComWiring wiring;
  for (std::size_t port = 0; port < wiring.Lines.size(); ++port) {
    const CountedString key("com" + std::to_string(port + 1));
    const CountedString value = TrimSpaces(ini.ReadString("comport", key));
    const bool loopback = UpperAscii(value) == UpperAscii(CountedString(kLoopback));
    wiring.Lines[port] = loopback ? std::string(kLoopback) : value.Str();
  }
  return wiring;
}

}  // namespace stentor
