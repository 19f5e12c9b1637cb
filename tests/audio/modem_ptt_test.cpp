#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "audio/make_modem_line.h"
#include "audio/modem_line.h"
#include "config/modem_settings_reader.h"
#include "support/scratch_dir.h"

namespace stentor {
namespace {

using testing::ScratchDir;

constexpr LineSettings kBaudot{
    .divisor = 2534, .dataBits = 5, .parity = LineParity::None, .longStop = true};

// A TCP port on this machine that nothing listens on.
int UnusedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

class PttLineTest : public ::testing::Test {
 protected:
  std::unique_ptr<Line> LineWithPtt(const std::string& ptt) {
    const ModemSettings settings =
        ParseModemSettings([&](std::string_view key) { return key == "ptt" ? ptt : ""; });
    EXPECT_EQ(settings.problem, "");
    std::string error;
    return MakeModemLine("wav:," + folder_.File("out.wav"), settings, &error);
  }

  ScratchDir folder_;
};

struct AbsentPtt {
  const char* name;
  std::string ptt;
  std::string expected;  // part of the problem text
};

class PttThatCannotBeSetUp : public PttLineTest, public ::testing::WithParamInterface<AbsentPtt> {};

TEST_P(PttThatCannotBeSetUp, LeavesThePortAbsent) {
  const AbsentPtt& c = GetParam();
  auto line = LineWithPtt(c.ptt);
  ASSERT_NE(line, nullptr);
  // Either already when looked at, or when opened: never silently without PTT.
  if (line->Usable()) {
    EXPECT_FALSE(line->Open(kBaudot, {.dtr = true, .rts = false}));
  }
  EXPECT_FALSE(line->IsOpen());
  EXPECT_EQ(line->StatusNote(), "absent");
  EXPECT_NE(line->Problem().find(c.expected), std::string::npos) << line->Problem();
}

INSTANTIATE_TEST_SUITE_P(
    Wirings, PttThatCannotBeSetUp,
    ::testing::Values(AbsentPtt{"NoSuchDevice", "rts:/dev/no-such-ptt", "PTT: /dev/no-such-ptt"},
                      AbsentPtt{"NotASerialDevice", "dtr:/dev/null", "/dev/null"},
                      AbsentPtt{"UnknownRigModel", "hamlib:987654:/dev/null",
                                "no rig model 987654"},
                      AbsentPtt{"NoRigctld", "rigctld:127.0.0.1:" + std::to_string(UnusedPort()),
                                "rigctld at 127.0.0.1:"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PttLineTest, HamlibPttFollowsRtsUntilTheLastCharacterIsHeard) {
  // Hamlib's model 1 is its dummy rig: no radio needed.
  auto line = LineWithPtt("hamlib:1:/dev/null");
  ASSERT_TRUE(line->Usable()) << line->Problem();
  ASSERT_TRUE(line->Open(kBaudot, {.dtr = true, .rts = false})) << line->Problem();
  auto& modem = dynamic_cast<ModemLine&>(*line);
  EXPECT_FALSE(modem.PttKeyed());
  line->SetWires({.dtr = true, .rts = true});
  EXPECT_TRUE(modem.PttKeyed());
  Micros now = 0;
  line->CatchUp(now);
  line->Send(31);
  line->SetWires({.dtr = true, .rts = false});
  line->CatchUp(now += 20'000);
  EXPECT_TRUE(modem.PttKeyed()) << "the character is still going out";
  for (int i = 0; i < 20; ++i) line->CatchUp(now += 20'000);
  EXPECT_FALSE(modem.PttKeyed());
  EXPECT_EQ(line->StatusNote(), "") << line->Problem();
  line->Close();
}

// CAT calls that get no answer must not hold the program up: the bound on every hamlib call
// the line makes, with its retry.
constexpr auto kCatBound = std::chrono::milliseconds(1500);

// A TCP listener on this machine that takes connections (the kernel does, from its backlog)
// and never answers.
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 8);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { close(fd_); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// hamlib's rigctld with its dummy rig, on a port of its own; stopped (SIGSTOP) it takes
// connections and commands and answers nothing, as a hung daemon does.
class Rigctld {
 public:
  Rigctld() {
    if (std::system("command -v rigctld >/dev/null 2>&1") != 0) return;
    // The port is free when picked, but another test may take it before rigctld binds it:
    // then another is tried.
    for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
      Start();
      ready_ = Answers();
      if (!ready_) End();
    }
  }
  ~Rigctld() { End(); }
  Rigctld(const Rigctld&) = delete;
  Rigctld& operator=(const Rigctld&) = delete;

  bool Ready() const { return ready_; }
  void Stop() const { kill(pid_, SIGSTOP); }
  int Port() const { return port_; }

 private:
  void Start() {
    port_ = UnusedPort();
    pid_ = fork();
    if (pid_ == 0) {
      const std::string port = std::to_string(port_);
      execlp("rigctld", "rigctld", "-m", "1", "-T", "127.0.0.1", "-t", port.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  void End() {
    if (pid_ <= 0) return;
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // Waits (with a bound) until it takes a connection and answers a command as rigctld does
  // (a number on a line), so that it is known to be this rigctld on the port.
  bool Answers() const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return false;
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<std::uint16_t>(port_));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        constexpr std::string_view kCheck = "\\chk_vfo\n";
        std::string answer;
        pollfd readable{fd, POLLIN, 0};
        char buffer[64];
        if (write(fd, kCheck.data(), kCheck.size()) == static_cast<ssize_t>(kCheck.size())) {
          while (answer.find('\n') == std::string::npos && poll(&readable, 1, 2000) == 1) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(got));
          }
        }
        // Ended as rigctld expects, its own end closed before the line connects: a daemon
        // still tearing down a client resets the next connection.
        shutdown(fd, SHUT_WR);
        while (poll(&readable, 1, 2000) == 1 && read(fd, buffer, sizeof buffer) > 0) {
        }
        close(fd);
        return !answer.empty() && answer[0] >= '0' && answer[0] <= '9';
      }
      close(fd);
      pollfd none{-1, 0, 0};
      poll(&none, 0, 20);  // the daemon's start-up has no event to wait on
    }
    return false;
  }

  int port_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
};

TEST_F(PttLineTest, ARigctldThatNeverAnswersFailsTheOpenInTime) {
  SilentServer server;
  auto line = LineWithPtt("rigctld:127.0.0.1:" + std::to_string(server.Port()));
  ASSERT_NE(line, nullptr);
  const auto start = std::chrono::steady_clock::now();
  const bool opened = line->Usable() && line->Open(kBaudot, {.dtr = true, .rts = false});
  EXPECT_LT(std::chrono::steady_clock::now() - start, kCatBound);
  EXPECT_FALSE(opened);
  EXPECT_NE(line->Problem().find("rigctld at 127.0.0.1:"), std::string::npos) << line->Problem();
}

TEST_F(PttLineTest, ARigctldThatStopsAnsweringLeavesTheTransmitterUnkeyedInTime) {
  Rigctld rigctld;
  if (!rigctld.Ready()) GTEST_SKIP() << "no rigctld here";
  auto line = LineWithPtt("rigctld:127.0.0.1:" + std::to_string(rigctld.Port()));
  ASSERT_TRUE(line->Usable()) << line->Problem();
  ASSERT_TRUE(line->Open(kBaudot, {.dtr = true, .rts = false})) << line->Problem();
  auto& modem = dynamic_cast<ModemLine&>(*line);
  rigctld.Stop();
  const auto start = std::chrono::steady_clock::now();
  line->SetWires({.dtr = true, .rts = true});
  EXPECT_LT(std::chrono::steady_clock::now() - start, kCatBound);
  EXPECT_FALSE(modem.PttKeyed());
  EXPECT_NE(line->Problem().find("PTT: rigctld at 127.0.0.1:"), std::string::npos)
      << line->Problem();
  const auto closing = std::chrono::steady_clock::now();
  line->Close();
  EXPECT_LT(std::chrono::steady_clock::now() - closing, kCatBound);
}

TEST_F(PttLineTest, AHamlibRigTellsItsFrequencyWhileTheLineIsOpen) {
  auto line = LineWithPtt("hamlib:1:/dev/null");  // the dummy rig starts at 145 MHz
  ASSERT_TRUE(line->Usable()) << line->Problem();
  EXPECT_EQ(line->RadioFrequencyMhz(), std::nullopt) << "not before the line is open";
  ASSERT_TRUE(line->Open(kBaudot, {.dtr = true, .rts = false})) << line->Problem();
  const std::optional<double> mhz = line->RadioFrequencyMhz();
  ASSERT_TRUE(mhz.has_value());
  EXPECT_GT(*mhz, 0.0);
  line->Close();
  EXPECT_EQ(line->RadioFrequencyMhz(), std::nullopt);
}

TEST_F(PttLineTest, APttWithoutARigTellsNoFrequency) {
  auto line = LineWithPtt("none");
  ASSERT_TRUE(line->Open(kBaudot, {.dtr = true, .rts = false})) << line->Problem();
  EXPECT_EQ(line->RadioFrequencyMhz(), std::nullopt);
  line->Close();
}

}  // namespace
}  // namespace stentor
