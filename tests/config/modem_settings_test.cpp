#include <gtest/gtest.h>

#include <map>

#include "config/modem_settings_reader.h"

namespace stentor {
namespace {

ModemSettings Parse(const std::map<std::string, std::string>& keys) {
  return ParseModemSettings([&](std::string_view key) {
    const auto found = keys.find(std::string(key));
    return found == keys.end() ? std::string() : found->second;
  });
}

TEST(ModemSettings, DefaultsWithNoKeys) {
  const ModemSettings settings = Parse({});
  EXPECT_EQ(settings.problem, "");
  EXPECT_EQ(settings.mark, 2125.0);
  EXPECT_EQ(settings.shift, 170.0);
  EXPECT_FALSE(settings.reverse);
  EXPECT_EQ(settings.txLevel, 0.5);
  EXPECT_EQ(settings.ptt.via, PttWiring::Kind::None);
  EXPECT_EQ(settings.Tones().mark, 2125.0);
  EXPECT_EQ(settings.Tones().space, 2295.0);
}

TEST(ModemSettings, ReadsEveryKey) {
  const ModemSettings settings = Parse({{"mark", " 1275 "},
                                        {"shift", "200"},
                                        {"reverse", "On"},
                                        {"txlevel", "25"},
                                        {"ptt", "none"}});
  EXPECT_EQ(settings.problem, "");
  EXPECT_EQ(settings.mark, 1275.0);
  EXPECT_EQ(settings.shift, 200.0);
  EXPECT_TRUE(settings.reverse);
  EXPECT_EQ(settings.txLevel, 0.25);
  EXPECT_EQ(settings.Tones().mark, 1475.0) << "reversed: mark above space";
  EXPECT_EQ(settings.Tones().space, 1275.0);
}

PttWiring Wiring(PttWiring::Kind via) {
  PttWiring wiring;
  wiring.via = via;
  return wiring;
}

PttWiring SerialWiring(PttWiring::Kind via, std::string device) {
  PttWiring wiring = Wiring(via);
  wiring.device = std::move(device);
  return wiring;
}

PttWiring RigWiring(int model, std::string port, int baud) {
  PttWiring wiring = Wiring(PttWiring::Kind::Hamlib);
  wiring.rigModel = model;
  wiring.rigPort = std::move(port);
  wiring.rigBaud = baud;
  return wiring;
}

PttWiring DaemonWiring(std::string host, int port) {
  PttWiring wiring = Wiring(PttWiring::Kind::Rigctld);
  wiring.host = std::move(host);
  wiring.port = port;
  return wiring;
}

struct PttCase {
  std::string value;
  PttWiring expected;
};

TEST(ModemSettings, ReadsEachKindOfPtt) {
  const PttCase cases[] = {
      {"", {}},
      {"NONE", {}},
      {"rts:/dev/ttyUSB1", SerialWiring(PttWiring::Kind::SerialRts, "/dev/ttyUSB1")},
      {"DTR:/dev/ttyS1", SerialWiring(PttWiring::Kind::SerialDtr, "/dev/ttyS1")},
      {"hamlib:1035:/dev/ttyUSB0", RigWiring(1035, "/dev/ttyUSB0", 0)},
      {"hamlib:1035:/dev/ttyUSB0:38400", RigWiring(1035, "/dev/ttyUSB0", 38400)},
      {"rigctld", DaemonWiring("localhost", 4532)},
      {"rigctld:127.0.0.1:4533", DaemonWiring("127.0.0.1", 4533)},
  };
  for (const PttCase& c : cases) {
    const ModemSettings settings = Parse({{"ptt", c.value}});
    EXPECT_EQ(settings.problem, "") << c.value;
    EXPECT_EQ(settings.ptt, c.expected) << c.value;
  }
}

struct BadCase {
  std::string key;
  std::string value;
  std::string expected;  // the problem text, whole
};

TEST(ModemSettings, ABadValueIsNamedWithItsKey) {
  const BadCase cases[] = {
      {"mark", "abc", "[modem] mark=abc: not a number from 300 to 3500 Hz"},
      {"mark", "100", "[modem] mark=100: not a number from 300 to 3500 Hz"},
      {"mark", "2125Hz", "[modem] mark=2125Hz: not a number from 300 to 3500 Hz"},
      {"shift", "0", "[modem] shift=0: not a number from 20 to 1000 Hz"},
      {"txlevel", "150", "[modem] txlevel=150: not a number from 0 to 100 (percent of full scale)"},
      {"reverse", "maybe", "[modem] reverse=maybe: not on or off"},
      {"ptt", "vox",
       "[modem] ptt=vox: not none, rts:DEVICE, dtr:DEVICE, hamlib:MODEL:PORT or "
       "rigctld[:HOST[:PORT]]"},
      {"ptt", "rts:", "[modem] ptt=rts:: rts takes a serial device: rts:/dev/ttyUSB1"},
      {"ptt", "hamlib:x:/dev/ttyUSB0",
       "[modem] ptt=hamlib:x:/dev/ttyUSB0: hamlib takes a rig model number and a port: "
       "hamlib:MODEL:PORT[:BAUD]"},
      {"ptt", "rigctld:localhost:99999",
       "[modem] ptt=rigctld:localhost:99999: rigctld's port is not a TCP port number"},
  };
  for (const BadCase& c : cases) {
    EXPECT_EQ(Parse({{c.key, c.value}}).problem, c.expected);
  }
  // Tones that do not fit together are the shift's fault.
  EXPECT_EQ(Parse({{"mark", "3400"}, {"shift", "170"}}).problem,
            "[modem] shift=170: puts the upper tone above 3500 Hz");
  // The first bad key is the one named.
  EXPECT_EQ(Parse({{"mark", "x"}, {"shift", "y"}}).problem.substr(0, 15), "[modem] mark=x:");
}

}  // namespace
}  // namespace stentor
