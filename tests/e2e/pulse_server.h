#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace stentor::e2e {

// A PulseAudio server of the test's own, standing in for the one at a remote station: a null
// sink as its output and default sink, the sink's monitor as its default source, and the
// network transport on 127.0.0.1 at a free port. Its state lives in a directory of its own;
// it ends with this object. What a test plays into the sink (Play) is what a program that
// records from the server hears.
//   PulseServer pulse;
//   if (!pulse.Start()) GTEST_SKIP() << pulse.Why();
//   ... env PULSE_SERVER=pulse.ServerString() ...
//   pulse.Play(recording);
class PulseServer {
 public:
  PulseServer();
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  // Starts the server and waits (bounded) until it listens; false, with Why, when it can't.
  bool Start();
  // Ends the server (as a station's sound server that crashes or is restarted).
  void Stop() { End(server_); }
  // Plays a sound file into the null sink in the background (paplay); false when it can't.
  bool Play(const std::filesystem::path& file);

  // "tcp:127.0.0.1:PORT", for PULSE_SERVER.
  std::string ServerString() const;
  const std::filesystem::path& Home() const { return dir_.Path(); }
  const std::string& Why() const { return why_; }

 private:
  pid_t Spawn(const std::string& log, const std::vector<std::string>& argv) const;
  static void End(pid_t& pid);

  TempDir dir_{"stentor-pulse"};
  unsigned port_ = 0;
  pid_t server_ = -1;
  pid_t player_ = -1;
  std::string why_;
};

}  // namespace stentor::e2e
