// The ready configuration in examples/ reads as its comments say.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/com_wiring_reader.h"
#include "config/ini_file.h"
#include "config/load_configuration.h"
#include "platform/clock.h"
#include "platform/pc.h"
#include "support/scratch_dir.h"

namespace stentor {
namespace {

std::string ExampleBytes() {
  const auto path = std::filesystem::path(__FILE__).parent_path() / "../../examples/stentor.INI";
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ExampleConfiguration, HasDosLineEndsOnly) {
  const std::string bytes = ExampleBytes();
  ASSERT_FALSE(bytes.empty());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool lf = bytes[i] == '\n';
    const bool cr = bytes[i] == '\r';
    EXPECT_FALSE(lf && (i == 0 || bytes[i - 1] != '\r')) << "LF without CR at byte " << i;
    EXPECT_FALSE(cr && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) << "CR alone at " << i;
  }
}

TEST(ExampleConfiguration, SetsTheStationTheMacrosAndTheLoopbackPlug) {
  testing::ScratchDir dir;
  dir.Write("stentor.INI", ExampleBytes());
  ManualClock clock;
  Pc pc(clock, dir.Path());
  Console console(pc);
  const Station state = LoadConfiguration(console, pc.DosServices());

  EXPECT_EQ(state.MyCall, CountedString("QZ7XT"));
  EXPECT_EQ(state.DxCall, CountedString("QZ1ABC"));
  EXPECT_EQ(state.PortNumber, 1);
  EXPECT_EQ(state.MacroTexts[1].Str().rfind("CQ CQ CQ DE @MYCALL", 0), 0u);
  EXPECT_EQ(state.MacroTexts[2], CountedString("@DXCALL DE @MYCALL"));
  EXPECT_NE(state.MacroTexts[3].Find("@MYNAME"), 0u);
  EXPECT_NE(state.MacroTexts[3].Find("@MYQTH"), 0u);
  EXPECT_EQ(state.MacroTexts[4].Str().rfind("RYRY", 0), 0u);
  EXPECT_FALSE(state.MacroTexts[5].Empty());
  EXPECT_FALSE(state.MyName.Empty());
  EXPECT_FALSE(state.MyQth.Empty());

  IniFile ini(pc.DosServices());
  ASSERT_TRUE(ini.Open("stentor.INI"));
  const ComWiring wiring = ReadComWiring(ini);
  EXPECT_EQ(wiring.lines[0], "loopback");
  EXPECT_EQ(wiring.lines[1], "");
}

}  // namespace
}  // namespace stentor
