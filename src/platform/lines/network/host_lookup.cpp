#include "platform/lines/network/host_lookup.h"

#include <cstring>

namespace stentor {

// What getaddrinfo_a reads and writes while it works; it must stay in place until it is done.
struct HostLookup::Request {
  std::string host;
  std::string port;
  addrinfo hints{};
  gaicb block{};
};

namespace {

addrinfo StreamHints(int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags | AI_NUMERICSERV;
  return hints;
}

}  // namespace

HostLookup::HostLookup() = default;

HostLookup::~HostLookup() {
  Cancel();
}

void HostLookup::Start(const NetworkAddress& address) {
  Cancel();
  addresses_.clear();
  error_.clear();
  const addrinfo numeric = StreamHints(AI_NUMERICHOST);
  addrinfo* found = nullptr;
  const int status = getaddrinfo(address.host.c_str(), address.port.c_str(), &numeric, &found);
  if (status != EAI_NONAME) {
    Finish(status, found);
    if (found != nullptr) freeaddrinfo(found);
    return;
  }
  request_ = std::make_unique<Request>();
  request_->host = address.host;
  request_->port = address.port;
  request_->hints = StreamHints(0);
  request_->block.ar_name = request_->host.c_str();
  request_->block.ar_service = request_->port.c_str();
  request_->block.ar_request = &request_->hints;
  gaicb* list[] = {&request_->block};
  if (const int started = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr); started != 0) {
    request_.reset();
    return Finish(started, nullptr);
  }
  state_ = State::Pending;
}

HostLookup::State HostLookup::Poll() {
  if (state_ != State::Pending) return state_;
  const int status = gai_error(&request_->block);
  if (status == EAI_INPROGRESS) return state_;
  Finish(status, request_->block.ar_result);
  if (request_->block.ar_result != nullptr) freeaddrinfo(request_->block.ar_result);
  request_.reset();
  return state_;
}

void HostLookup::Finish(int status, const addrinfo* found) {
  if (status != 0) {
    state_ = State::Failed;
    error_ = gai_strerror(status);
    return;
  }
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    SocketAddress address;
    if (entry->ai_addrlen > sizeof address.storage) continue;
    std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
    address.length = entry->ai_addrlen;
    addresses_.push_back(address);
  }
  state_ = addresses_.empty() ? State::Failed : State::Found;
  if (addresses_.empty()) error_ = "no address";
}

void HostLookup::Cancel() {
  if (state_ == State::Pending && request_) {
    if (gai_cancel(&request_->block) == EAI_NOTCANCELED) {
      // The resolver is still writing into the request: leave it to the resolver.
      static_cast<void>(request_.release());
    } else if (request_->block.ar_result != nullptr) {
      freeaddrinfo(request_->block.ar_result);
    }
    request_.reset();
  }
  state_ = State::Idle;
}

}  // namespace stentor
