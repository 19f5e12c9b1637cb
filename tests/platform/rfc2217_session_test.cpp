// The Telnet serial port control client on its own: the bytes it sends for what the UART is
// programmed to, and how it takes the server's answers and data.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/lines/network/com_port_session.h"

namespace stentor {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kIac = 255;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kSe = 240;
constexpr std::uint8_t kDo = 253;
constexpr std::uint8_t kDont = 254;
constexpr std::uint8_t kComPort = 44;

const LineSettings kBaudot45{2560, 5, LineParity::None, true};
const LineSettings kAscii300{384, 8, LineParity::Even, false};

// IAC SB COM-PORT-OPTION command values... IAC SE
Bytes Sb(std::initializer_list<std::uint8_t> payload) {
  Bytes bytes{kIac, kSb, kComPort};
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  bytes.insert(bytes.end(), {kIac, kSe});
  return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Whether needle occurs in haystack as a run of bytes.
bool Contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}

class ComPortSessionTest : public ::testing::Test {
 protected:
  // Started and granted serial port control; returns what was sent once control came.
  Bytes Granted(const LineSettings& settings, ModemWires wires) {
    session_.Start(settings, wires);
    session_.TakeOutput();
    Server({kIac, kDo, kComPort});
    return session_.TakeOutput();
  }
  void Server(const Bytes& bytes) { session_.FromServer(bytes); }
  std::string Received() {
    std::string text(session_.Received().begin(), session_.Received().end());
    session_.Received().clear();
    return text;
  }

  ComPortSession session_;
};

TEST_F(ComPortSessionTest, AsksForControlAndSendsNothingElseUntilItIsGranted) {
  session_.Start(kBaudot45, {.dtr = true, .rts = false});
  const Bytes asked = session_.TakeOutput();
  EXPECT_TRUE(Contains(asked, {kIac, 251, kComPort})) << "WILL COM-PORT-OPTION";
  EXPECT_TRUE(Contains(asked, {kIac, 251, 0})) << "WILL BINARY";
  EXPECT_TRUE(Contains(asked, {kIac, kDo, 0})) << "DO BINARY";
  EXPECT_FALSE(Contains(asked, {kIac, kSb})) << "no setting before control is granted";
}

// RTS first, so the transmitter is not keyed while the rest is set; then no flow control,
// the rate in four bytes, data size, parity, and one and a half stop bits with the query
// that shows whether the server took them.
TEST_F(ComPortSessionTest, WiresThenSettingsGoOutWhenControlIsGranted) {
  const Bytes sent = Granted(kBaudot45, {.dtr = true, .rts = false});
  EXPECT_EQ(sent, Join({Sb({5, 12}), Sb({5, 8}), Sb({5, 1}), Sb({1, 0, 0, 0, 45}), Sb({2, 5}),
                        Sb({3, 1}), Sb({4, 3}), Sb({2, 0})}));
}

TEST_F(ComPortSessionTest, OnlyWhatChangedGoesAgain) {
  Granted(kBaudot45, {});
  struct Case {
    LineSettings settings;
    Bytes expected;
  };
  for (const Case& c : {
           Case{kBaudot45, {}},
           Case{{384, 5, LineParity::None, true}, Sb({1, 0, 0, 1, 44})},
           Case{kAscii300, Join({Sb({2, 8}), Sb({3, 3}), Sb({4, 1})})},
           Case{{384, 8, LineParity::Even, true}, Sb({4, 2})},
       }) {
    session_.Configure(c.settings);
    EXPECT_EQ(session_.TakeOutput(), c.expected) << FramingText(c.settings);
  }
  session_.SetWires({.dtr = false, .rts = true});
  EXPECT_EQ(session_.TakeOutput(), Sb({5, 11})) << "RTS on";
  session_.SetWires({.dtr = true, .rts = true});
  EXPECT_EQ(session_.TakeOutput(), Sb({5, 8})) << "DTR on";
}

// 115200 / 452 is 255 baud: the byte 255 in the rate is doubled, as is a data byte 255.
TEST_F(ComPortSessionTest, IacIsDoubledInSettingsAndDataBothWays) {
  Granted(kAscii300, {});
  session_.Configure({452, 8, LineParity::Even, false});
  EXPECT_EQ(session_.TakeOutput(), (Bytes{kIac, kSb, kComPort, 1, 0, 0, 0, kIac, kIac, kIac, kSe}));
  for (const std::uint8_t byte : Bytes{0x1F, 0xFF, 0x08}) session_.SendData(byte);
  EXPECT_EQ(session_.TakeOutput(), (Bytes{0x1F, kIac, kIac, 0x08}));
  Server({'C', 'Q', kIac, kIac, 0x0D, 0x00});
  EXPECT_EQ(Received(), std::string("CQ\xFF\r\0", 5)) << "data as the port gave it";
}

TEST_F(ComPortSessionTest, OneAndAHalfStopBitsBecomeTwoWhereTheServerDoesNotTakeThem) {
  Granted(kBaudot45, {});
  // ser2net answers everything but the stop size of one and a half.
  Server(Join({Sb({101, 0, 0, 0, 45}), Sb({102, 5}), Sb({103, 1})}));
  EXPECT_EQ(session_.TakeOutput(), Bytes{}) << "not yet known";
  Server(Sb({102, 5}));
  EXPECT_EQ(session_.TakeOutput(), Sb({4, 2})) << "the query came back first: two stop bits";
  Server(Sb({104, 2}));
  EXPECT_TRUE(session_.Held().longStop);
  EXPECT_EQ(session_.Held().dataBits, 5);
  // The server is known now: the next time one and a half is asked for, two go at once.
  session_.Configure(kAscii300);
  session_.TakeOutput();
  session_.Configure(kBaudot45);
  const Bytes again = session_.TakeOutput();
  EXPECT_TRUE(Contains(again, Sb({4, 2})));
  EXPECT_FALSE(Contains(again, Sb({4, 3})));
}

TEST_F(ComPortSessionTest, AServerThatTakesOneAndAHalfKeepsThem) {
  Granted(kBaudot45, {});
  Server(Join({Sb({101, 0, 0, 0, 45}), Sb({102, 5}), Sb({103, 1}), Sb({104, 3}), Sb({102, 5})}));
  EXPECT_EQ(session_.TakeOutput(), Bytes{});
  EXPECT_TRUE(session_.Held().longStop);
}

// A reply to an earlier stop size (one, from the first settings) is not the probe's answer.
TEST_F(ComPortSessionTest, AnEarlierStopAnswerDoesNotEndTheProbe) {
  Granted({12, 8, LineParity::None, false}, {});
  session_.Configure(kBaudot45);
  session_.TakeOutput();
  Server(Join({Sb({104, 1}), Sb({102, 8}), Sb({102, 5})}));
  EXPECT_EQ(session_.TakeOutput(), Bytes{}) << "the probe's query has not been answered yet";
  Server(Sb({102, 5}));
  EXPECT_EQ(session_.TakeOutput(), Sb({4, 2}));
}

TEST_F(ComPortSessionTest, ServerAnswersShowWhatThePortHolds) {
  Granted(kBaudot45, {});
  Server(Join({Sb({101, 0, 0, 37, 128}), Sb({102, 8}), Sb({103, 3})}));
  const TtyHeld held = session_.Held();
  EXPECT_EQ(held.baud, 9600u);
  EXPECT_EQ(held.dataBits, 8);
  EXPECT_EQ(held.parity, LineParity::Even);
  Server(Sb({107, 0x30}));
  EXPECT_EQ(session_.Inputs(), (ModemInputs{.cts = true, .dsr = true}));
}

TEST_F(ComPortSessionTest, FinishPurgesTheServersOutputThenDropsRtsAndDtr) {
  Granted(kBaudot45, {.dtr = true, .rts = true});
  session_.Finish();
  EXPECT_EQ(session_.TakeOutput(), Join({Sb({12, 2}), Sb({5, 12}), Sb({5, 9})}));
}

TEST_F(ComPortSessionTest, ResumeSendsWiresAndSettingsAgainAndDropsOldInput) {
  Granted(kBaudot45, {});
  Server({'x'});
  session_.Finish();
  session_.TakeOutput();
  session_.Resume(kBaudot45, {.dtr = true, .rts = false});
  const Bytes sent = session_.TakeOutput();
  EXPECT_TRUE(Contains(sent, Join({Sb({5, 12}), Sb({5, 8}), Sb({1, 0, 0, 0, 45})}))) << "again";
  EXPECT_EQ(Received(), "");
}

TEST_F(ComPortSessionTest, DataWaitsWhileTheServerAsksForAPause) {
  Granted(kBaudot45, {});
  Server(Sb({108}));
  session_.SendData('R');
  session_.SendData('Y');
  EXPECT_EQ(session_.TakeOutput(), Bytes{});
  EXPECT_EQ(session_.HeldData(), 2u);
  Server(Sb({109}));
  EXPECT_EQ(session_.TakeOutput(), (Bytes{'R', 'Y'}));
  EXPECT_EQ(session_.HeldData(), 0u);
}

TEST_F(ComPortSessionTest, AServerThatRefusesControlStillPassesData) {
  session_.Start(kBaudot45, {});
  session_.TakeOutput();
  Server({kIac, kDont, kComPort, 'o', 'k'});
  EXPECT_TRUE(session_.ControlRefused());
  EXPECT_FALSE(Contains(session_.TakeOutput(), {kIac, kSb}));
  EXPECT_EQ(Received(), "ok");
}

}  // namespace
}  // namespace stentor
