#include "platform/lines/network/tcp_stream.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace stentor {
namespace {

// A peer that stops answering is noticed after two idle seconds and three probes a second
// apart, or when what was sent stays unacknowledged for five seconds.
constexpr int kKeepIdleSeconds = 2;
constexpr int kKeepIntervalSeconds = 1;
constexpr int kKeepCount = 3;
constexpr unsigned kUnacknowledgedLimitMs = 5000;
// At close, the last commands (RTS off) get this long to find room in the socket.
constexpr int kCloseWaitMs = 100;

void SetOption(int fd, int level, int name, int value) {
  setsockopt(fd, level, name, &value, sizeof value);
}

void TuneSocket(int fd) {
  SetOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
  SetOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
  SetOption(fd, IPPROTO_TCP, TCP_KEEPIDLE, kKeepIdleSeconds);
  SetOption(fd, IPPROTO_TCP, TCP_KEEPINTVL, kKeepIntervalSeconds);
  SetOption(fd, IPPROTO_TCP, TCP_KEEPCNT, kKeepCount);
  SetOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(kUnacknowledgedLimitMs));
}

}  // namespace

TcpStream::TcpStream() : epoll_(epoll_create1(EPOLL_CLOEXEC)) {}

TcpStream::~TcpStream() {
  Close();
  if (epoll_ >= 0) ::close(epoll_);
}

void TcpStream::Connect(const std::vector<SocketAddress>& addresses) {
  Close();
  addresses_ = addresses;
  next_ = 0;
  error_ = ECONNREFUSED;
  state_ = State::Connecting;
  TryNext();
}

bool TcpStream::TryNext() {
  while (next_ < addresses_.size()) {
    const SocketAddress& address = addresses_[next_++];
    const int fd = ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            IPPROTO_TCP);
    if (fd < 0) {
      error_ = errno;
      continue;
    }
    TuneSocket(fd);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0 ||
        errno == EINPROGRESS) {
      fd_ = fd;
      epoll_event event{.events = EPOLLIN | EPOLLOUT, .data = {.fd = fd}};
      epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
      watchingWrite_ = true;
      return true;
    }
    error_ = errno;
    ::close(fd);
  }
  state_ = State::Failed;
  return false;
}

TcpStream::State TcpStream::Poll() {
  if (state_ != State::Connecting) return state_;
  pollfd entry{.fd = fd_, .events = POLLOUT, .revents = 0};
  if (::poll(&entry, 1, 0) <= 0) return state_;
  int error = 0;
  socklen_t length = sizeof error;
  getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
  if (error == 0) {
    state_ = State::Connected;
    Watch();
    return state_;
  }
  error_ = error;
  epoll_ctl(epoll_, EPOLL_CTL_DEL, fd_, nullptr);
  ::close(fd_);
  fd_ = -1;
  state_ = State::Connecting;
  TryNext();
  return state_;
}

void TcpStream::Watch() {
  const bool wantWrite = state_ == State::Connecting || !unsent_.empty();
  if (fd_ < 0 || wantWrite == watchingWrite_) return;
  epoll_event event{.events = EPOLLIN | (wantWrite ? EPOLLOUT : 0u), .data = {.fd = fd_}};
  epoll_ctl(epoll_, EPOLL_CTL_MOD, fd_, &event);
  watchingWrite_ = wantWrite;
}

void TcpStream::Write(std::span<const std::uint8_t> bytes) {
  if (state_ != State::Connecting && state_ != State::Connected) return;
  unsent_.insert(unsent_.end(), bytes.begin(), bytes.end());
  Flush();
}

bool TcpStream::Flush() {
  if (state_ != State::Connected) return state_ == State::Connecting;
  while (!unsent_.empty()) {
    const ssize_t sent = ::send(fd_, unsent_.data(), unsent_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      unsent_.erase(unsent_.begin(), unsent_.begin() + sent);
      continue;
    }
    if (sent < 0 && (errno == EAGAIN || errno == EINTR)) break;
    Fail(sent < 0 ? errno : EPIPE);
    return false;
  }
  Watch();
  return true;
}

ssize_t TcpStream::Read(std::span<std::uint8_t> bytes) {
  if (state_ != State::Connected) {
    errno = EAGAIN;
    return -1;
  }
  return ::recv(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT);
}

void TcpStream::Fail(int error) {
  error_ = error;
  if (fd_ >= 0) {
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd_, nullptr);
    ::close(fd_);
    fd_ = -1;
  }
  unsent_.clear();
  state_ = State::Failed;
}

void TcpStream::Close() {
  if (fd_ >= 0 && state_ == State::Connected) {
    Flush();
    if (!unsent_.empty()) {
      pollfd entry{.fd = fd_, .events = POLLOUT, .revents = 0};
      if (::poll(&entry, 1, kCloseWaitMs) > 0) Flush();
    }
    if (fd_ >= 0) {
      // Unread input would make the close a reset, which may throw away what was just sent.
      std::uint8_t sink[512];
      while (::recv(fd_, sink, sizeof sink, MSG_DONTWAIT) > 0) {
      }
      ::shutdown(fd_, SHUT_WR);
    }
  }
  if (fd_ >= 0) {
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd_, nullptr);
    ::close(fd_);
    fd_ = -1;
  }
  unsent_.clear();
  watchingWrite_ = false;
  state_ = State::Closed;
}

}  // namespace stentor
