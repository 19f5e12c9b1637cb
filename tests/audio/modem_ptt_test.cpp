#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "audio/make_modem_line.h"
#include "audio/modem_line.h"
#include "config/modem_settings_reader.h"
#include "support/scratch_dir.h"

namespace stentor {
namespace {

using testing::ScratchDir;

constexpr LineSettings kBaudot{
    .Divisor = 2534, .DataBits = 5, .Parity = LineParity::None, .LongStop = true};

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
    EXPECT_EQ(settings.Problem, "");
    std::string error;
    return MakeModemLine("wav:," + folder_.File("out.wav"), settings, &error);
  }

  ScratchDir folder_;
};

struct AbsentPtt {
  const char* Name;
  std::string Ptt;
  std::string Expected;  // part of the problem text
};

class PttThatCannotBeSetUp : public PttLineTest, public ::testing::WithParamInterface<AbsentPtt> {};

TEST_P(PttThatCannotBeSetUp, LeavesThePortAbsent) {
  const AbsentPtt& c = GetParam();
  auto line = LineWithPtt(c.Ptt);
  ASSERT_NE(line, nullptr);
  // Either already when looked at, or when opened: never silently without PTT.
  if (line->Usable()) {
    EXPECT_FALSE(line->Open(kBaudot, {.Dtr = true, .Rts = false}));
  }
  EXPECT_FALSE(line->IsOpen());
  EXPECT_EQ(line->StatusNote(), "absent");
  EXPECT_NE(line->Problem().find(c.Expected), std::string::npos) << line->Problem();
}

INSTANTIATE_TEST_SUITE_P(
    Wirings, PttThatCannotBeSetUp,
    ::testing::Values(AbsentPtt{"NoSuchDevice", "rts:/dev/no-such-ptt", "PTT: /dev/no-such-ptt"},
                      AbsentPtt{"NotASerialDevice", "dtr:/dev/null", "/dev/null"},
                      AbsentPtt{"UnknownRigModel", "hamlib:987654:/dev/null",
                                "no rig model 987654"},
                      AbsentPtt{"NoRigctld", "rigctld:127.0.0.1:" + std::to_string(UnusedPort()),
                                "rigctld at 127.0.0.1:"}),
    [](const auto& param) { return std::string(param.param.Name); });

TEST_F(PttLineTest, HamlibPttFollowsRtsUntilTheLastCharacterIsHeard) {
  // Hamlib's model 1 is its dummy rig: no radio needed.
  auto line = LineWithPtt("hamlib:1:/dev/null");
  ASSERT_TRUE(line->Usable()) << line->Problem();
  ASSERT_TRUE(line->Open(kBaudot, {.Dtr = true, .Rts = false})) << line->Problem();
  auto& modem = dynamic_cast<ModemLine&>(*line);
  EXPECT_FALSE(modem.PttKeyed());
  line->SetWires({.Dtr = true, .Rts = true});
  EXPECT_TRUE(modem.PttKeyed());
  Micros now = 0;
  line->CatchUp(now);
  line->Send(31);
  line->SetWires({.Dtr = true, .Rts = false});
  line->CatchUp(now += 20'000);
  EXPECT_TRUE(modem.PttKeyed()) << "the character is still going out";
  for (int i = 0; i < 20; ++i) line->CatchUp(now += 20'000);
  EXPECT_FALSE(modem.PttKeyed());
  EXPECT_EQ(line->StatusNote(), "") << line->Problem();
  line->Close();
}

}  // namespace
}  // namespace stentor
