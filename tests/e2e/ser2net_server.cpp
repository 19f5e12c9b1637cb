#include "ser2net_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "loopback_port.h"

namespace stentor::e2e {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kListenPoll = std::chrono::milliseconds(10);

constexpr std::string_view kExampleDevice = "/dev/ttyUSB0";
constexpr std::string_view kExampleListen = "tcp,3001";
// Setting the modem lines at open: a pseudo-terminal has none, and ser2net fails to open it
// with these, so they are left out here.
constexpr std::string_view kModemLineOptions = ",rts=off,dtr=on";

// Every occurrence (comments included).
std::string Replaced(std::string text, std::string_view from, const std::string& to) {
  std::size_t at = text.find(from);
  if (at == std::string::npos) {
    throw std::invalid_argument("the ser2net configuration has no " + std::string(from));
  }
  for (; at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

Ser2netServer::Ser2netServer(std::string device, std::string exampleConfig)
    : device_(std::move(device)), port_(FreeLoopbackPort()) {
  std::string config = Replaced(std::move(exampleConfig), kExampleDevice, device_);
  config = Replaced(std::move(config), kExampleListen, "tcp,127.0.0.1," + std::to_string(port_));
  config = Replaced(std::move(config), kModemLineOptions, "");
  dir_.Write("ser2net.yaml", config);
}

Ser2netServer::~Ser2netServer() {
  Kill();
}

std::string Ser2netServer::Url() const {
  return "rfc2217://127.0.0.1:" + std::to_string(port_);
}

bool Ser2netServer::Start() {
  if (Running()) return true;
  if (std::system("command -v ser2net >/dev/null 2>&1") != 0) {
    why_ = "ser2net is not installed (tools/deps.sh installs it)";
    return false;
  }
  if (port_ == 0) {
    why_ = "no free TCP port on 127.0.0.1";
    return false;
  }
  const std::string config = (dir_ / "ser2net.yaml").string();
  const std::string log = (dir_ / "ser2net.log").string();
  pid_ = ::fork();
  if (pid_ == 0) {
    std::freopen(log.c_str(), "a", stdout);
    std::freopen(log.c_str(), "a", stderr);
    // -n: stay in the foreground; -u: no UUCP lock files left behind.
    ::execlp("ser2net", "ser2net", "-n", "-u", "-c", config.c_str(), "-P",
             (dir_ / "ser2net.pid").c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto until = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < until) {
    if (ListeningOnLoopback(port_)) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(kListenPoll);
  }
  Kill();
  std::ifstream said(log);
  why_ = "ser2net did not start listening on 127.0.0.1:" + std::to_string(port_) + ": " +
         std::string(std::istreambuf_iterator<char>(said), {});
  return false;
}

void Ser2netServer::Kill() {
  if (!Running()) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace stentor::e2e
