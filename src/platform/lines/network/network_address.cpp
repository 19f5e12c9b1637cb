#include "platform/lines/network/network_address.h"

#include <algorithm>
#include <cctype>

namespace stentor {
namespace {

constexpr unsigned kLastPort = 65'535;

bool ValidPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  if (!std::all_of(port.begin(), port.end(), [](char c) { return std::isdigit(c) != 0; })) {
    return false;
  }
  const unsigned value = static_cast<unsigned>(std::stoul(std::string(port)));
  return value >= 1 && value <= kLastPort;
}

bool ValidHost(std::string_view host) {
  return !host.empty() && std::none_of(host.begin(), host.end(), [](char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0 || c == '/' || c == '[' || c == ']';
  });
}

}  // namespace

bool IsNetworkWiring(std::string_view wiring) {
  return wiring.starts_with(kNetworkScheme);
}

std::optional<NetworkAddress> ParseNetworkAddress(std::string_view wiring) {
  if (!IsNetworkWiring(wiring)) return std::nullopt;
  std::string_view rest = wiring.substr(kNetworkScheme.size());
  std::string_view host;
  if (rest.starts_with('[')) {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
      return std::nullopt;
    }
    host = rest.substr(1, close - 1);
    rest = rest.substr(close + 2);
  } else {
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = rest.substr(0, colon);
    if (host.find(':') != std::string_view::npos) return std::nullopt;
    rest = rest.substr(colon + 1);
  }
  if (!ValidHost(host) || !ValidPort(rest)) return std::nullopt;
  return NetworkAddress{std::string(host), std::string(rest)};
}

}  // namespace stentor
