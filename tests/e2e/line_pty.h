#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace stentor::e2e {

// The far end of a serial line: a pseudo-terminal pair whose slave (`SlavePath`, e.g.
// /dev/pts/7) the program opens as its port (write `com1=/dev/pts/7` into its stentor.INI)
// while the test reads and writes raw bytes on the master. The pair starts raw (no echo, no
// line editing, no CR/LF translation, no signal characters), and the harness keeps its own
// slave descriptor open so the master never sees a hang-up when the program closes the port.
// A pty has no modem wires: RTS and DTR cannot be seen from here.
class LinePty {
 public:
  LinePty();  // throws std::runtime_error when no pty can be had
  ~LinePty();
  LinePty(const LinePty&) = delete;
  LinePty& operator=(const LinePty&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  int MasterFd() const { return master_; }

  // Sends bytes to the program, as the radio interface would.
  void Write(std::string_view bytes);
  // Reads what the program has sent so far into Received(); returns the count read.
  std::size_t Drain();
  // Everything the program sent, in order, since the start or the last TakeReceived.
  const std::string& Received() const { return received_; }
  std::string TakeReceived();
  // Drains until the predicate holds or the timeout passes; true when it holds. Use
  // PtySession::WaitUntil instead when the program's screen must also be kept flowing.
  bool WaitUntil(const std::function<bool()>& predicate,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  std::string received_;
};

}  // namespace stentor::e2e
