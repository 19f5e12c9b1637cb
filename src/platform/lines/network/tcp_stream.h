#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/lines/network/host_lookup.h"

namespace stentor {

// A TCP connection that never waits: connected in the background to each address in turn,
// with Nagle's delay off (each character goes out at once) and keepalive probes that notice a
// peer that stopped answering within seconds. WaitFd is an epoll descriptor that turns
// readable when the socket has input, an error, or (while connecting or while output waits)
// room to write.
class TcpStream {
 public:
  enum class State { Closed, Connecting, Connected, Failed };

  TcpStream();
  ~TcpStream();
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;

  void Connect(const std::vector<SocketAddress>& addresses);
  // Moves a connection in progress along.
  State Poll();
  State Current() const { return state_; }
  // errno of what failed.
  int Error() const { return error_; }

  // Queues bytes and writes what the socket takes.
  void Write(std::span<const std::uint8_t> bytes);
  // Writes queued bytes; false when the connection failed.
  bool Flush();
  std::size_t Unsent() const { return unsent_.size(); }
  // Reads what is there into bytes: the count, 0 at the peer's end of stream, -1 with errno
  // set (EAGAIN when nothing is there).
  ssize_t Read(std::span<std::uint8_t> bytes);
  // Sends what is queued, waiting at most a moment for room, then closes.
  void Close();
  void Fail(int error);

  int WaitFd() const { return state_ == State::Closed ? -1 : epoll_; }

 private:
  bool TryNext();
  void Watch();

  std::vector<SocketAddress> addresses_;
  std::size_t next_ = 0;
  int fd_ = -1;
  int epoll_ = -1;
  State state_ = State::Closed;
  int error_ = 0;
  std::vector<std::uint8_t> unsent_;
  bool watchingWrite_ = false;
};

}  // namespace stentor
