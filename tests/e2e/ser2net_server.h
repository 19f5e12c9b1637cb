#pragma once

#include <sys/types.h>

#include <string>

#include "temp_dir.h"

namespace stentor::e2e {

// The real ser2net serving a serial device (a LinePty's slave) over TCP on 127.0.0.1 with
// Telnet serial port control (RFC 2217), as the machine at a remote station serves its
// terminal unit's port, with the configuration a user copies from examples/ser2net.yaml: its
// device (/dev/ttyUSB0) becomes the given one, its listening port (tcp,3001) one on
// 127.0.0.1 that was free when the server was made, and the options that set the modem lines
// at open (rts=off,dtr=on) are left out, since a pseudo-terminal has none.
//   Ser2netServer server(line.SlavePath(), ReadBytes(kExampleSer2net));
//   if (!server.Start()) GTEST_SKIP() << server.Why();
//   ... com1=server.Url() ...
// Kill ends it as a crash would (the connection drops); Start again serves the same port.
// Killed at the end.
class Ser2netServer {
 public:
  // Throws std::invalid_argument when the configuration lacks one of those.
  Ser2netServer(std::string device, std::string exampleConfig);
  ~Ser2netServer();
  Ser2netServer(const Ser2netServer&) = delete;
  Ser2netServer& operator=(const Ser2netServer&) = delete;

  // Starts ser2net and waits (bounded) until it listens; false, with Why, when it can't.
  bool Start();
  void Kill();
  bool Running() const { return pid_ > 0; }

  unsigned Port() const { return port_; }
  // "rfc2217://127.0.0.1:PORT"
  std::string Url() const;
  // Why the server could not start, with what it said.
  const std::string& Why() const { return why_; }

 private:
  std::string device_;
  TempDir dir_{"stentor-ser2net"};
  unsigned port_ = 0;
  pid_t pid_ = -1;
  std::string why_;
};

}  // namespace stentor::e2e
