#include "ser2net_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace stentor::e2e {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kListenPoll = std::chrono::milliseconds(10);

// ser2net's configuration: the device as the far end of a terminal unit, raw, its settings
// set by the client.
std::string Config(const std::string& device, unsigned port) {
  std::ostringstream yaml;
  yaml << "connection: &remote-tu\n"
       << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << port << "\n"
       << "  connector: serialdev," << device << ",45n82,local\n"
       << "  options:\n"
       << "    kickolduser: true\n";
  return yaml.str();
}

}  // namespace

unsigned FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  unsigned port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

Ser2netServer::Ser2netServer(std::string device)
    : device_(std::move(device)), port_(FreeLoopbackPort()) {
  dir_.Write("ser2net.yaml", Config(device_, port_));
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
    if (Listening()) return true;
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

// A listening socket on 127.0.0.1 at the port, as the kernel lists it.
bool Ser2netServer::Listening() const {
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", port_);
  constexpr std::string_view kListen = "0A";
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state;
    fields >> slot >> address >> remote >> state;
    if (address == local && state == kListen) return true;
  }
  return false;
}

}  // namespace stentor::e2e
