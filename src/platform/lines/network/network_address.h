#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stentor {

// A COM port served over the network with serial port control: "rfc2217://HOST:PORT", HOST a
// name, an IPv4 address or an IPv6 address in brackets ("rfc2217://[::1]:2000").
inline constexpr std::string_view kNetworkScheme = "rfc2217://";

struct NetworkAddress {
  std::string host;
  std::string port;

  bool operator==(const NetworkAddress&) const = default;
};

bool IsNetworkWiring(std::string_view wiring);
// Nothing when the host or the port (1 to 65535) is missing or malformed.
std::optional<NetworkAddress> ParseNetworkAddress(std::string_view wiring);

}  // namespace stentor
