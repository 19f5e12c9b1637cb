#include "audio/hamlib_ptt.h"

#include <hamlib/rig.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace stentor {
namespace {

// Every CAT call is bounded: a rig or rigctld that stops answering must not hold up the
// program's main loop for longer than a moment. Hamlib waits this long for an answer and
// tries once more; a PTT that cannot be set in that time is a problem of the line.
constexpr int kCatTimeout = 300;  // milliseconds
constexpr const char* kCatTimeoutMs = "300";
constexpr const char* kCatRetries = "1";
// How long the reachability probe waits for rigctld to close its end of the probe.
constexpr std::chrono::milliseconds kProbeCloseWait{100};
// How long after a connection rigctld reset the open is tried again.
constexpr std::chrono::milliseconds kReopenWait{100};

RIG* AsRig(void* rig) {
  return static_cast<RIG*>(rig);
}

void Quieten() {
  rig_set_debug(RIG_DEBUG_NONE);
}

// Ends a probe connection the way rigctld expects: our side shut, then a short wait for the
// daemon to close its own. rigctld that is still tearing down a client which came and went
// can reset the next connection (hamlib's own) before it reads a byte.
void AwaitServerClose(int fd) {
  shutdown(fd, SHUT_WR);
  const auto until = std::chrono::steady_clock::now() + kProbeCloseWait;
  char buffer[256];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd readable{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) != 1) return;
    if (read(fd, buffer, sizeof buffer) <= 0) return;  // closed (or reset): done
  }
}

bool Connects(const addrinfo& address) {
  const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool connected = connect(fd, address.ai_addr, address.ai_addrlen) == 0;
  if (!connected && errno == EINPROGRESS) {
    pollfd wait{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    connected = poll(&wait, 1, kCatTimeout) == 1 &&
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
  if (connected) AwaitServerClose(fd);
  close(fd);
  return connected;
}

// Whether rigctld's host takes a connection within the CAT bound: hamlib's own connect waits
// as long as the system lets it (minutes, for a host that drops the packets). A name that
// does not resolve is left to hamlib to report.
bool Reachable(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return true;
  bool reached = false;
  for (const addrinfo* address = found; address != nullptr && !reached;
       address = address->ai_next) {
    reached = Connects(*address);
  }
  freeaddrinfo(found);
  return reached;
}

// Hamlib's text for an error, without the log lines it puts before it.
std::string Reason(int code) {
  std::string text = rigerror(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  const std::size_t lineStart = text.rfind('\n');
  return lineStart == std::string::npos ? text : text.substr(lineStart + 1);
}

}  // namespace

HamlibPtt::HamlibPtt(const PttWiring& wiring) : wiring_(wiring) {}

HamlibPtt::~HamlibPtt() {
  Close();
}

int HamlibPtt::Model() const {
  return wiring_.via == PttWiring::Kind::Rigctld ? RIG_MODEL_NETRIGCTL : wiring_.rigModel;
}

std::string HamlibPtt::Port() const {
  if (wiring_.via == PttWiring::Kind::Rigctld) {
    return wiring_.host + ":" + std::to_string(wiring_.port);
  }
  return wiring_.rigPort;
}

std::string HamlibPtt::Name() const {
  if (wiring_.via == PttWiring::Kind::Rigctld) return "rigctld at " + Port();
  return "hamlib rig " + std::to_string(wiring_.rigModel) + " on " + Port();
}

bool HamlibPtt::Usable(std::string* problem) {
  Quieten();
  rig_load_all_backends();
  if (rig_get_caps(static_cast<rig_model_t>(Model())) == nullptr) {
    *problem = "hamlib knows no rig model " + std::to_string(Model());
    return false;
  }
  return true;
}

bool HamlibPtt::Open(std::string* problem) {
  if (rig_ != nullptr) return true;
  if (!Usable(problem)) return false;
  if (wiring_.via == PttWiring::Kind::Rigctld && !Reachable(wiring_.host, wiring_.port)) {
    *problem = Name() + ": no connection";
    return false;
  }
  RIG* rig = rig_init(static_cast<rig_model_t>(Model()));
  if (rig == nullptr) {
    *problem = Name() + ": hamlib could not set up the rig";
    return false;
  }
  rig_set_conf(rig, rig_token_lookup(rig, "rig_pathname"), Port().c_str());
  // PTT by command to the rig (CAT), also for a rig whose description names no PTT.
  if (rig->caps->ptt_type == RIG_PTT_NONE) {
    rig_set_conf(rig, rig_token_lookup(rig, "ptt_type"), "RIG");
  }
  rig_set_conf(rig, rig_token_lookup(rig, "timeout"), kCatTimeoutMs);
  rig_set_conf(rig, rig_token_lookup(rig, "retry"), kCatRetries);
  if (wiring_.rigBaud > 0) {
    rig_set_conf(rig, rig_token_lookup(rig, "serial_speed"),
                 std::to_string(wiring_.rigBaud).c_str());
  }
  int code = rig_open(rig);
  if (code == -RIG_EIO && wiring_.via == PttWiring::Kind::Rigctld) {
    // A rigctld still tearing down a client that came and went (the probe, or another
    // program) can reset the new connection before it reads a byte, the longer the busier
    // the machine: once more, a moment later.
    pollfd none{-1, 0, 0};
    poll(&none, 0, static_cast<int>(kReopenWait.count()));
    code = rig_open(rig);
  }
  if (code != RIG_OK) {
    *problem = Name() + ": " + Reason(code);
    rig_cleanup(rig);
    return false;
  }
  rig_ = rig;
  std::string ignored;
  Set(false, &ignored);
  return true;
}

void HamlibPtt::Close() {
  if (rig_ == nullptr) return;
  rig_set_ptt(AsRig(rig_), RIG_VFO_CURR, RIG_PTT_OFF);
  rig_close(AsRig(rig_));
  rig_cleanup(AsRig(rig_));
  rig_ = nullptr;
}

bool HamlibPtt::Set(bool keyed, std::string* problem) {
  if (rig_ == nullptr) return !keyed;
  const int code = rig_set_ptt(AsRig(rig_), RIG_VFO_CURR, keyed ? RIG_PTT_ON : RIG_PTT_OFF);
  if (code != RIG_OK) {
    *problem = Name() + ": " + Reason(code);
    return false;
  }
  return true;
}

std::optional<double> HamlibPtt::FrequencyMhz() {
  if (rig_ == nullptr) return std::nullopt;
  freq_t hertz = 0;
  if (rig_get_freq(AsRig(rig_), RIG_VFO_CURR, &hertz) != RIG_OK || hertz <= 0) return std::nullopt;
  return static_cast<double>(hertz) / 1e6;
}

}  // namespace stentor
