#include "config/com_wiring_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "config/modem_settings_reader.h"
#include "platform/dos.h"

namespace stentor {
namespace {

ComWiring WiringOf(const std::vector<std::string>& lines) {
  Dos dos("/nonexistent");
  IniFile ini(dos);
  for (const std::string& line : lines) ini.Lines().AddLine(CountedString(line));
  return ReadComWiring(ini);
}

struct WiringCase {
  const char* what;
  std::vector<std::string> lines;
  std::array<std::string, 4> wiring;
};

const WiringCase kWiringCases[] = {
    {"no keys: the usual wiring", {"[comport]", "port=1"}, {"", "", "", ""}},
    {"no file contents at all", {}, {"", "", "", ""}},
    {"a path per port, spaces trimmed",
     {"[comport]", "com1 = /dev/ttyUSB0 ", "COM3=/dev/ttyS7"},
     {"/dev/ttyUSB0", "", "/dev/ttyS7", ""}},
    {"loopback in any case",
     {"[ComPort]", "com2=LoopBack", "com4=  loopback  "},
     {"", "loopback", "", "loopback"}},
    {"an unknown value is kept for the platform to report",
     {"[comport]", "com1=ttyUSB0", "com2=loop back", "com3=\t/dev/ttyS0"},
     {"ttyUSB0", "loop back", "\t/dev/ttyS0", ""}},
    {"a network port, its scheme in one spelling and telnet:// as another name for it",
     {"[comport]", "com1=rfc2217://station:2000", "com2=RFC2217://[::1]:4001",
      "com3=Telnet://127.0.0.1:3000", "com4=rfc2217:/station:2000"},
     {"rfc2217://station:2000", "rfc2217://[::1]:4001", "rfc2217://127.0.0.1:3000",
      "rfc2217:/station:2000"}},
    {"an empty value is the usual wiring", {"[comport]", "com1=", "com2=   "}, {"", "", "", ""}},
    {"keys of another section do not count", {"[personal]", "com1=loopback"}, {"", "", "", ""}},
    {"the first key wins", {"[comport]", "com1=/dev/a", "com1=/dev/b"}, {"/dev/a", "", "", ""}},
    {"com0 and com5 are no ports", {"[comport]", "com0=/dev/a", "com5=/dev/b"}, {"", "", "", ""}},
};

TEST(ReadComWiring, ReadsTheFourPortsFromTheComportSection) {
  for (const WiringCase& c : kWiringCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WiringOf(c.lines).lines, c.wiring);
  }
}

}  // namespace
}  // namespace stentor

namespace stentor {
namespace {

ModemSettings ModemOf(const std::vector<std::string>& lines) {
  Dos dos("/nonexistent");
  IniFile ini(dos);
  for (const std::string& line : lines) ini.Lines().AddLine(CountedString(line));
  return ReadModemSettings(ini);
}

TEST(ModemSettingsFromTheFileTest, TheModemSectionIsReadBesideTheWiring) {
  EXPECT_EQ(WiringOf({"[comport]", "com1=audio"}).lines[0], "audio");
  const ModemSettings plain = ModemOf({"[comport]", "com1=audio"});
  EXPECT_EQ(plain.mark, 2125.0);
  EXPECT_TRUE(plain.problem.empty());
  const ModemSettings tuned =
      ModemOf({"[comport]", "com1=wav:in.wav", "[modem]", "mark=1275", "shift=200", "reverse=on"});
  EXPECT_EQ(tuned.mark, 1275.0);
  EXPECT_EQ(tuned.shift, 200.0);
  EXPECT_TRUE(tuned.reverse);
  const ModemSettings bad = ModemOf({"[modem]", "shift=wide"});
  EXPECT_NE(bad.problem.find("shift"), std::string::npos) << bad.problem;
}

}  // namespace
}  // namespace stentor
