#pragma once

#include <netdb.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/lines/network/network_address.h"

namespace stentor {

// One socket address a host name stands for.
struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

// Looks up a host and port without waiting: a numeric address at once, a name through the
// resolver in the background (getaddrinfo_a), checked at each Poll.
class HostLookup {
 public:
  enum class State { Idle, Pending, Found, Failed };

  HostLookup();
  ~HostLookup();
  HostLookup(const HostLookup&) = delete;
  HostLookup& operator=(const HostLookup&) = delete;

  void Start(const NetworkAddress& address);
  State Poll();
  void Cancel();

  const std::vector<SocketAddress>& Addresses() const { return addresses_; }
  // Why the lookup failed.
  const std::string& Error() const { return error_; }

 private:
  struct Request;

  void Finish(int status, const addrinfo* found);

  State state_ = State::Idle;
  std::unique_ptr<Request> request_;
  std::vector<SocketAddress> addresses_;
  std::string error_;
};

}  // namespace stentor
