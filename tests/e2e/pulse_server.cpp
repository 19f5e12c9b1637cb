#include "pulse_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "loopback_port.h"

namespace stentor::e2e {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kListenPoll = std::chrono::milliseconds(10);

std::string Script(unsigned port) {
  return "load-module module-null-sink sink_name=station\n"
         "set-default-sink station\n"
         "set-default-source station.monitor\n"
         "load-module module-native-protocol-tcp listen=127.0.0.1 port=" +
         std::to_string(port) + " auth-anonymous=1\n";
}

}  // namespace

PulseServer::PulseServer() : port_(FreeLoopbackPort()) {
  dir_.Write("station.pa", Script(port_));
}

PulseServer::~PulseServer() {
  End(player_);
  End(server_);
}

std::string PulseServer::ServerString() const {
  return "tcp:127.0.0.1:" + std::to_string(port_);
}

void PulseServer::End(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

// The server's and its clients' state (cookie, runtime directory) in the test's directory,
// none in the user's home.
pid_t PulseServer::Spawn(const std::string& log, const std::vector<std::string>& argv) const {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const std::string home = dir_.Path().string();
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  ::setenv("PULSE_RUNTIME_PATH", (home + "/runtime").c_str(), 1);
  ::setenv("PULSE_STATE_PATH", (home + "/state").c_str(), 1);
  ::setenv("PULSE_SERVER", ServerString().c_str(), 1);
  ::unsetenv("DISPLAY");
  if (std::freopen(log.c_str(), "a", stdout) == nullptr ||
      std::freopen(log.c_str(), "a", stderr) == nullptr) {
    ::_exit(126);
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

bool PulseServer::Start() {
  if (std::system("command -v pulseaudio >/dev/null 2>&1") != 0 ||
      std::system("command -v paplay >/dev/null 2>&1") != 0) {
    why_ = "pulseaudio or paplay is not installed (tools/deps.sh installs them)";
    return false;
  }
  const std::string log = (dir_ / "pulseaudio.log").string();
  server_ = Spawn(log, {"pulseaudio", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1",
                        "--disallow-module-loading=no", "-n", "-F", (dir_ / "station.pa").string(),
                        "--log-target=stderr"});
  const auto until = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < until) {
    if (ListeningOnLoopback(port_)) return true;
    if (::waitpid(server_, nullptr, WNOHANG) == server_) {
      server_ = -1;
      break;
    }
    std::this_thread::sleep_for(kListenPoll);
  }
  End(server_);
  std::ifstream said(log);
  why_ = "no PulseAudio server could be started on 127.0.0.1:" + std::to_string(port_) + ": " +
         std::string(std::istreambuf_iterator<char>(said), {});
  return false;
}

bool PulseServer::Play(const std::filesystem::path& file) {
  End(player_);
  player_ = Spawn((dir_ / "paplay.log").string(), {"paplay", file.string()});
  return player_ > 0;
}

}  // namespace stentor::e2e
