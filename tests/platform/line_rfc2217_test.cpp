// The network serial port line against a small Telnet server of the test's own on 127.0.0.1:
// connecting without waiting, what goes to the server, and what the status row says when the
// server is not there, refuses, or goes away.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/lines/network/network_address.h"
#include "platform/lines/network/rfc2217_line.h"
#include "platform/lines/receive_pacer.h"

namespace stentor {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

constexpr std::uint8_t kIac = 255;
const LineSettings kBaudot45{2560, 5, LineParity::None, true};

Bytes Sb(std::initializer_list<std::uint8_t> payload) {
  Bytes bytes{kIac, 250, 44};
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  bytes.insert(bytes.end(), {kIac, 240});
  return bytes;
}

bool Contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}

bool Readable(int fd, std::chrono::milliseconds timeout) {
  pollfd entry{.fd = fd, .events = POLLIN, .revents = 0};
  return ::poll(&entry, 1, static_cast<int>(timeout.count())) > 0;
}

// A listening socket on 127.0.0.1 and the one connection it accepts.
class FakeServer {
 public:
  explicit FakeServer(unsigned port = 0) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~FakeServer() {
    Drop();
    ::close(listener_);
  }
  std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
  unsigned Port() const { return port_; }
  bool Accept() {
    if (!Readable(listener_, 5s)) return false;
    Drop();
    client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return client_ >= 0;
  }
  bool Pending() { return Readable(listener_, 0ms); }
  void Write(const Bytes& bytes) {
    ASSERT_EQ(::write(client_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Reads, letting the line run meanwhile, until the bytes seen so far contain needle.
  bool ReadUntil(Rfc2217Line& line, const Bytes& needle) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!Contains(seen_, needle)) {
      if (std::chrono::steady_clock::now() > until) return false;
      line.CatchUp(0);
      if (!Readable(client_, 10ms)) continue;
      std::uint8_t buffer[512];
      const ssize_t got = ::read(client_, buffer, sizeof buffer);
      if (got <= 0) return false;
      seen_.insert(seen_.end(), buffer, buffer + got);
    }
    return true;
  }
  // The client closed its side: end of stream within the timeout.
  bool SeesEnd() {
    std::uint8_t buffer[512];
    while (Readable(client_, 5s)) {
      const ssize_t got = ::read(client_, buffer, sizeof buffer);
      if (got <= 0) return true;
      seen_.insert(seen_.end(), buffer, buffer + got);
    }
    return false;
  }
  Bytes TakeSeen() { return std::exchange(seen_, {}); }
  void Drop() {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
  }

 private:
  int listener_ = -1;
  int client_ = -1;
  unsigned port_ = 0;
  Bytes seen_;
};

// Lets the line run until the condition holds (bounded): it waits on its descriptor, as the
// program's rest does, and catches up on a clock of its own.
bool RunUntil(Rfc2217Line& line, const std::function<bool()>& done) {
  static Micros now = 0;
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < until) {
    now += 1000;
    line.CatchUp(now);
    if (done()) return true;
    if (line.WaitFd() >= 0)
      Readable(line.WaitFd(), 20ms);
    else
      ::poll(nullptr, 0, 5);
  }
  return false;
}

std::string Received(Rfc2217Line& line) {
  std::string text;
  while (const auto byte = line.Receive()) text.push_back(static_cast<char>(*byte));
  return text;
}

TEST(NetworkAddressTest, HostAndPortFromTheWiring) {
  struct Case {
    std::string wiring;
    std::optional<NetworkAddress> expected;
  };
  for (const Case& c : {
           Case{"rfc2217://127.0.0.1:2000", NetworkAddress{"127.0.0.1", "2000"}},
           Case{"rfc2217://station.example:65535", NetworkAddress{"station.example", "65535"}},
           Case{"rfc2217://[::1]:2000", NetworkAddress{"::1", "2000"}},
           Case{"rfc2217://", std::nullopt},
           Case{"rfc2217://host", std::nullopt},
           Case{"rfc2217://host:", std::nullopt},
           Case{"rfc2217://:2000", std::nullopt},
           Case{"rfc2217://host:0", std::nullopt},
           Case{"rfc2217://host:65536", std::nullopt},
           Case{"rfc2217://host:20x0", std::nullopt},
           Case{"rfc2217://::1:2000", std::nullopt},
           Case{"rfc2217://[::1:2000", std::nullopt},
           Case{"rfc2217://a b:2000", std::nullopt},
           Case{"/dev/ttyUSB0", std::nullopt},
       }) {
    EXPECT_EQ(ParseNetworkAddress(c.wiring), c.expected) << c.wiring;
  }
}

TEST(Rfc2217LineTest, AWiringWithNoHostAndPortIsAbsent) {
  Rfc2217Line line("rfc2217://station");
  EXPECT_FALSE(line.Usable());
  EXPECT_FALSE(line.Open(kBaudot45, {}));
  EXPECT_EQ(line.StatusNote(), "absent");
  EXPECT_EQ(line.Problem(), "rfc2217://station: not a network port (rfc2217://HOST:PORT)");
}

TEST(Rfc2217LineTest, ConnectsWithoutWaitingThenSetsThePortAndCarriesData) {
  FakeServer server;
  Rfc2217Line line(server.Url());
  ASSERT_TRUE(line.Usable());
  ASSERT_TRUE(line.Open(kBaudot45, {.dtr = true, .rts = false}));
  EXPECT_TRUE(line.IsOpen()) << "open at once, connecting in the background";
  line.Send(0x1F);  // before the server has granted control: data goes all the same

  ASSERT_TRUE(server.Accept());
  ASSERT_TRUE(RunUntil(line, [&] { return line.Connected(); }));
  ASSERT_TRUE(server.ReadUntil(line, {kIac, 251, 44})) << "WILL COM-PORT-OPTION";
  server.Write({kIac, 253, 44});
  ASSERT_TRUE(server.ReadUntil(line, Sb({4, 3})));
  const Bytes sent = server.TakeSeen();
  EXPECT_TRUE(Contains(sent, Sb({5, 12}))) << "RTS off";
  EXPECT_TRUE(Contains(sent, Sb({1, 0, 0, 0, 45}))) << "45 baud";
  EXPECT_TRUE(Contains(sent, {0x1F})) << "the byte sent before control was granted";

  line.Send(0xFF);
  ASSERT_TRUE(server.ReadUntil(line, {kIac, kIac}));
  server.Write({'C', 'Q', kIac, kIac});
  std::string received;
  ASSERT_TRUE(RunUntil(line, [&] {
    received += Received(line);
    return received.size() >= 3;
  }));
  EXPECT_EQ(received, "CQ\xFF");
  EXPECT_EQ(line.StatusNote(), "");
}

TEST(Rfc2217LineTest, ARateTheServerDoesNotTakeShowsOnTheStatusRow) {
  FakeServer server;
  Rfc2217Line line(server.Url());
  ASSERT_TRUE(line.Open(kBaudot45, {}));
  ASSERT_TRUE(server.Accept());
  server.Write(Bytes{kIac, 253, 44});
  server.Write(Sb({101, 0, 0, 37, 128}));
  ASSERT_TRUE(RunUntil(line, [&] { return line.StatusNote() == "9600bd!"; })) << line.StatusNote();
  EXPECT_EQ(line.Problem(), server.Url() + ": holds 5N1.5 at 9600 baud, not 5N1.5 at 45 baud");
}

TEST(Rfc2217LineTest, NobodyListeningIsRefusedAndTriedAgainAtTheNextOpen) {
  unsigned port = 0;
  {
    FakeServer gone;
    port = gone.Port();
  }
  const std::string url = "rfc2217://127.0.0.1:" + std::to_string(port);
  Rfc2217Line line(url);
  line.Open(kBaudot45, {});
  ASSERT_TRUE(RunUntil(line, [&] { return !line.IsOpen(); }));
  EXPECT_EQ(line.StatusNote(), "refused");
  EXPECT_EQ(line.Problem(),
            url + ": connection refused (is the serial port server running there?)");
  EXPECT_EQ(line.WaitFd(), -1);
  line.Close();

  FakeServer back(port);
  ASSERT_EQ(back.Port(), port);
  EXPECT_TRUE(line.Open(kBaudot45, {})) << "tried again";
  EXPECT_TRUE(back.Accept());
  EXPECT_TRUE(RunUntil(line, [&] { return line.Connected(); }));
  EXPECT_EQ(line.StatusNote(), "");
}

// A listener whose queue of connections not yet accepted is full lets new ones wait
// unanswered, as a host that does not answer: on the line's own clock that is "absent" after
// five seconds, with the program never waiting.
TEST(Rfc2217LineTest, AServerThatDoesNotAnswerIsAbsentAfterFiveSeconds) {
  FakeServer server;
  std::vector<int> waiting;
  for (int i = 0; i < 8; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(server.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    waiting.push_back(fd);
  }
  Rfc2217Line line(server.Url());
  ASSERT_TRUE(line.Open(kBaudot45, {}));
  line.CatchUp(kMicrosPerSecond);
  if (line.Connected()) {
    for (const int fd : waiting) ::close(fd);
    GTEST_SKIP() << "this kernel answered a connection past a full queue";
  }
  line.CatchUp(kMicrosPerSecond + 5 * kMicrosPerSecond - 1);
  EXPECT_TRUE(line.IsOpen()) << "still connecting: " << line.Problem();
  EXPECT_EQ(line.StatusNote(), "");
  line.CatchUp(kMicrosPerSecond + 5 * kMicrosPerSecond);
  EXPECT_FALSE(line.IsOpen());
  EXPECT_EQ(line.StatusNote(), "absent");
  EXPECT_EQ(line.Problem(), server.Url() + ": no answer (timed out connecting)");
  for (const int fd : waiting) ::close(fd);
}

TEST(Rfc2217LineTest, AServerThatGoesAwayLosesTheLineAndTheNextOpenConnectsAgain) {
  FakeServer server;
  Rfc2217Line line(server.Url());
  ASSERT_TRUE(line.Open(kBaudot45, {.dtr = true, .rts = true}));
  ASSERT_TRUE(server.Accept());
  ASSERT_TRUE(RunUntil(line, [&] { return line.Connected(); }));
  server.Drop();
  ASSERT_TRUE(RunUntil(line, [&] { return !line.IsOpen(); }));
  EXPECT_EQ(line.StatusNote(), "lost");
  // A close with our bytes unread there comes as a reset, else as the end of the stream.
  EXPECT_TRUE(line.Problem().starts_with(server.Url() + ": lost: ")) << line.Problem();
  line.Send(0x1F);  // nothing happens: nothing is keyed from here
  line.Close();
  ASSERT_TRUE(line.Open(kBaudot45, {}));
  EXPECT_TRUE(server.Accept()) << "a new connection";
  EXPECT_TRUE(RunUntil(line, [&] { return line.Connected(); }));
}

// A speed key closes and reopens the port: the close drops RTS and DTR at the server, the
// connection stays, and the reopen sends the wires and settings again on it.
TEST(Rfc2217LineTest, CloseDropsRtsAndKeepsTheConnectionForTheNextOpen) {
  FakeServer server;
  auto line = std::make_unique<Rfc2217Line>(server.Url());
  ASSERT_TRUE(line->Open(kBaudot45, {.dtr = true, .rts = true}));
  ASSERT_TRUE(server.Accept());
  server.Write({kIac, 253, 44});
  ASSERT_TRUE(server.ReadUntil(*line, Sb({5, 11})));
  server.TakeSeen();
  line->Send('R');
  line->Close();
  EXPECT_FALSE(line->IsOpen());
  ASSERT_TRUE(server.ReadUntil(*line, Sb({5, 9})));
  EXPECT_TRUE(Contains(server.TakeSeen(),
                       [] {
                         Bytes order = Sb({12, 2});
                         for (const Bytes& next : {Sb({5, 12}), Sb({5, 9})})
                           order.insert(order.end(), next.begin(), next.end());
                         return order;
                       }()))
      << "purge the server's output, RTS off, DTR off";

  server.Write({'x'});  // while closed: dropped
  ASSERT_TRUE(line->Open({384, 5, LineParity::None, true}, {.dtr = true, .rts = false}));
  EXPECT_TRUE(line->Connected()) << "the same connection";
  ASSERT_TRUE(server.ReadUntil(*line, Sb({1, 0, 0, 1, 44})));
  EXPECT_FALSE(server.Pending()) << "no second connection";
  EXPECT_FALSE(line->InputPending());

  line.reset();
  EXPECT_TRUE(server.SeesEnd()) << "the connection ends with the line";
}

TEST(Rfc2217LineTest, AHostNameIsLookedUpInTheBackground) {
  FakeServer server;
  const std::string url = server.Url();
  Rfc2217Line line("rfc2217://localhost" + url.substr(url.rfind(':')));
  ASSERT_TRUE(line.Open(kBaudot45, {}));
  ASSERT_TRUE(RunUntil(line, [&] { return line.Connected() || !line.IsOpen(); })) << line.Problem();
  EXPECT_TRUE(line.Connected()) << line.Problem();
  EXPECT_TRUE(server.Accept());
}

// A burst from the server far larger than the program's receive ring goes on to the UART at
// the pace of the wire: up to ReceivePacer::kBurst bytes at once, then one per (paced)
// character time.
TEST(Rfc2217LineTest, ABurstGoesOnAtTheCharacterTime) {
  const LineSettings ascii1200{96, 8, LineParity::None, false};
  const Micros characterTime = ReceivePacer::PacedTime(CharacterTime(ascii1200));
  FakeServer server;
  Rfc2217Line line(server.Url());
  ASSERT_TRUE(line.Open(ascii1200, {.dtr = true, .rts = false}));
  ASSERT_TRUE(server.Accept());
  Micros now = 0;
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (!line.Connected() && std::chrono::steady_clock::now() < until) {
    line.CatchUp(now);
    if (line.WaitFd() >= 0) Readable(line.WaitFd(), 20ms);
  }
  ASSERT_TRUE(line.Connected());
  constexpr std::size_t kSent = 2000;
  Bytes burst;
  for (std::size_t i = 0; i < kSent; ++i) burst.push_back(static_cast<std::uint8_t>('A' + i % 26));
  server.Write(burst);
  std::string got;
  while (got.size() < ReceivePacer::kBurst && std::chrono::steady_clock::now() < until + 5s) {
    if (line.WaitFd() >= 0) Readable(line.WaitFd(), 20ms);
    line.CatchUp(now);
    got += Received(line);
  }
  ASSERT_EQ(got.size(), ReceivePacer::kBurst);
  EXPECT_FALSE(line.InputPending());
  EXPECT_EQ(line.NextInputAt(), now + characterTime);
  const Micros start = now;
  for (std::size_t step = 1; got.size() < kSent && step <= 2 * kSent; ++step) {
    now = start + static_cast<Micros>(step) * characterTime;
    line.CatchUp(now);
    got += Received(line);
    ASSERT_LE(got.size(), ReceivePacer::kBurst + step) << "at character " << step;
    if (got.size() < kSent && line.NextInputAt() == kNoDeadline) {
      Readable(line.WaitFd(), 1000ms);
    }
  }
  EXPECT_EQ(got, std::string(burst.begin(), burst.end()));
}

}  // namespace
}  // namespace stentor
