// A remote station end to end: COM1 is "rfc2217://127.0.0.1:PORT", served by the real ser2net
// (with the ready configuration of examples/) on a pty that the test plays as the terminal
// unit at the far site. Received text, sent
// Baudot, the rate the server sets on the port, and a server that dies while the program is
// keyed. Skipped where ser2net cannot run.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "baudot_codes.h"
#include "example_config.h"
#include "program_on_line.h"
#include "ser2net_server.h"
#include "stentor_binary.h"
#include "tty_framing.h"

namespace stentor::e2e {
namespace {

using baudot::kLtrs;
using namespace std::chrono_literals;

constexpr int kPortColumn = 45;
constexpr int kPortWidth = 17;
const std::regex kStamp("[0-2][0-9]:[0-5][0-9]>");

// The example configuration's Alt-F1 with its calls filled in (@MYCALL is QZ7XT), as the
// program sends it from start-up: its transmit shift starts at RUS, which keying sends first,
// and the line end is CR LF.
std::string CqBytes() {
  baudot::Sender program(baudot::kRus);
  return std::string(1, static_cast<char>(baudot::kRus)) +
         program.AsProgram(U"CQ CQ CQ DE QZ7XT QZ7XT QZ7XT PSE K\r\n");
}

class RemotePortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = std::make_unique<ProgramOnLine>(
        kStentorBinary, ReadBytes(kExampleIni), std::map<std::string, std::string>{}, PtyOptions{},
        [this](LinePty& line) {
          server_ = std::make_unique<Ser2netServer>(line.SlavePath(), ReadBytes(kExampleSer2net));
          started_ = server_->Start();
          return server_->Url();
        });
    if (!started_) GTEST_SKIP() << server_->Why();
    ASSERT_TRUE(run_->FirstScreen()) << s().Dump();
  }

  PtySession& s() { return run_->Session(); }
  LinePty& Far() { return run_->Line(); }
  std::string PortField() { return s().Text(2, kPortColumn, kPortWidth); }
  bool PortFieldShows(std::string_view text, std::chrono::milliseconds timeout = 10s) {
    return s().WaitUntil([&] { return PortField().find(text) != std::string::npos; }, timeout);
  }
  // The far pty holds the rate: ser2net has set what the program asked for.
  bool FarRate(unsigned speed) {
    return s().WaitUntil([&] {
      const auto framing = ReadTtyFraming(Far().MasterFd());
      return framing && framing->speed == speed;
    });
  }
  // Ctrl-F6 (1200 baud) keeps the sending tests short; the bytes are the same at every speed.
  void At1200() {
    s().Send(keys::F(6, keys::kCtrl));
    ASSERT_TRUE(PortFieldShows("COM1:1200")) << s().Dump();
    ASSERT_TRUE(FarRate(1200)) << "ser2net sets the rate on its port";
  }

  // Declared before the program so that it is ended after it.
  std::unique_ptr<Ser2netServer> server_;
  bool started_ = false;
  std::unique_ptr<ProgramOnLine> run_;
};

TEST_F(RemotePortTest, TextPlayedAtTheFarPortShowsInTheReceiveWindowWithStamps) {
  EXPECT_TRUE(FarRate(45)) << "the start-up rate reaches the far port";
  run_->Play("CQ DE QZ1ABC\rQTH 73\r");
  ASSERT_TRUE(s().WaitForText(4, "CQ DE QZ1ABC")) << s().Dump();
  ASSERT_TRUE(s().WaitForText(5, "QTH 73", 10s)) << s().Dump();
  EXPECT_EQ(s().Text(5, 8, 6), "QTH 73");
  ASSERT_TRUE(s().WaitUntil([&] { return std::regex_match(s().Text(6, 2, 6), kStamp); }))
      << s().Dump();
  EXPECT_TRUE(std::regex_match(s().Text(5, 2, 6), kStamp)) << s().Text(5, 2, 6);
}

TEST_F(RemotePortTest, TheCqMacroAndF10DeliverTheExactBaudotBytesOnTheFarPort) {
  ASSERT_NO_FATAL_FAILURE(At1200());
  s().Send(keys::F(1, keys::kAlt));
  ASSERT_TRUE(s().WaitForText(21, "CQ CQ CQ DE QZ7XT")) << s().Dump();
  ASSERT_TRUE(run_->Barrier());
  Far().Drain();
  EXPECT_EQ(Far().Received(), "") << "nothing on the far port before F10";

  s().Send(keys::F(10));
  const std::string expected = CqBytes();
  constexpr std::size_t kIdle = 3;
  ASSERT_TRUE(s().WaitUntil([&] { return Far().Received().size() >= expected.size() + kIdle; }))
      << s().Dump();
  EXPECT_EQ(Far().Received().substr(0, expected.size()), expected);
  EXPECT_EQ(Far().Received().substr(expected.size()),
            std::string(Far().Received().size() - expected.size(), kLtrs))
      << "then the idle code";
  s().Send(keys::F(10));
  ASSERT_TRUE(s().WaitForText(21, std::string(40, ' '))) << s().Dump();
}

TEST_F(RemotePortTest, SpeedKeysSetTheRateOfTheFarPort) {
  ASSERT_TRUE(FarRate(45));
  s().Send(keys::F(5, keys::kCtrl));
  ASSERT_TRUE(PortFieldShows("COM1:300")) << s().Dump();
  EXPECT_TRUE(FarRate(300)) << "read back with TCGETS2 on the far pty";
  s().Send(keys::F(1, keys::kCtrl));
  EXPECT_TRUE(FarRate(45));
}

// ser2net killed while the program transmits: row 2 says "lost" within two seconds, the
// program keeps answering keys, and after ser2net is back the next speed key reconnects.
TEST_F(RemotePortTest, AServerKilledWhileKeyedIsLostAndUsedAgainAtTheNextSpeedKey) {
  ASSERT_NO_FATAL_FAILURE(At1200());
  s().Send("ryryry");
  s().Send(keys::F(10));
  ASSERT_TRUE(s().WaitUntil([&] { return Far().Received().size() >= 3; })) << s().Dump();

  server_->Kill();
  const auto killed = std::chrono::steady_clock::now();
  ASSERT_TRUE(PortFieldShows("lost", 2s)) << s().Dump();
  EXPECT_LT(std::chrono::steady_clock::now() - killed, 2s);
  s().Send("x");
  EXPECT_TRUE(s().WaitUntil([&] { return s().Text(21, 2, 20).find('x') != std::string::npos; }, 2s))
      << "keys are still taken\n"
      << s().Dump();
  s().Send(keys::F(10));

  ASSERT_TRUE(server_->Start()) << server_->Why();
  s().Send(keys::F(5, keys::kCtrl));
  ASSERT_TRUE(PortFieldShows("COM1:300 BAUD")) << s().Dump();
  EXPECT_TRUE(FarRate(300)) << "the restarted server was used";
  Far().TakeReceived();
  run_->Play("DE QZ1ABC\r");
  EXPECT_TRUE(s().WaitForText(4, "DE QZ1ABC", 10s)) << s().Dump();
}

TEST_F(RemotePortTest, AltXEndsAtOnceAfterTheConnectionIsLostWhileKeyed) {
  ASSERT_NO_FATAL_FAILURE(At1200());
  s().Send("ryryry");
  s().Send(keys::F(10));
  ASSERT_TRUE(s().WaitUntil([&] { return Far().Received().size() >= 3; })) << s().Dump();
  server_->Kill();
  ASSERT_TRUE(PortFieldShows("lost", 2s)) << s().Dump();
  const auto asked = std::chrono::steady_clock::now();
  s().Send(keys::Alt('x'));
  const auto status = s().WaitForExit(2s);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
  ASSERT_TRUE(status.has_value()) << s().Dump();
  EXPECT_NE(s().RawOutput().find(server_->Url() + ": lost: "), std::string::npos)
      << s().RawOutput();
}

TEST_F(RemotePortTest, AltXEndsAtOnceWithTheServerGoneAndSaysWhy) {
  server_->Kill();
  s().Send(keys::F(5, keys::kCtrl));
  ASSERT_TRUE(PortFieldShows("refused")) << "nothing listens: refused\n" << s().Dump();
  const auto asked = std::chrono::steady_clock::now();
  s().Send(keys::Alt('x'));
  const auto status = s().WaitForExit(2s);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
  ASSERT_TRUE(status.has_value()) << s().Dump();
  EXPECT_NE(s().RawOutput().find("connection refused"), std::string::npos) << s().RawOutput();
}

}  // namespace
}  // namespace stentor::e2e
