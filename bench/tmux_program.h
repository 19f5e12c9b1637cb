#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

// The program in a terminal multiplexer, as many users run it: a tmux server of its own (a
// private socket, so no one else's sessions are seen), one detached 80 x 25 window running
// the binary in a directory (a server for each directory). The server displays the program's output as a terminal does,
// which makes it the peer the program's drawing cost is set against.
namespace stentor::bench {

class TmuxProgram {
 public:
  // Throws std::runtime_error when tmux cannot start the program.
  TmuxProgram(const std::string& binary, const std::filesystem::path& dir, int cols, int rows);
  ~TmuxProgram();  // ends the server (and the program with it)
  TmuxProgram(const TmuxProgram&) = delete;
  TmuxProgram& operator=(const TmuxProgram&) = delete;

  pid_t ProgramPid() const { return programPid_; }
  pid_t ServerPid() const { return serverPid_; }
  // The window's text as tmux shows it, rows separated by line feeds (rows from 1).
  std::string Screen() const;
  std::string Row(int row) const;
  // Types keys as tmux names them ("F4", "C-F6", "M-x").
  void SendKeys(const std::string& keys) const;
  // Waits until the row contains the text; false at the timeout.
  bool WaitForText(int row, const std::string& text, std::chrono::milliseconds timeout) const;

 private:
  std::string Tmux(const std::string& arguments) const;

  std::string socket_;
  pid_t programPid_ = -1;
  pid_t serverPid_ = -1;
};

}  // namespace stentor::bench
