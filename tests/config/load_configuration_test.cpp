#include "config/load_configuration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/console.h"
#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/screen_host.h"
#include "support/scratch_dir.h"

namespace stentor {
namespace {

// A PC whose current directory is a fresh scratch directory, with a console on it.
class LoadConfigurationTest : public ::testing::Test {
 protected:
  LoadConfigurationTest() { pc_.SetScreenHost(screen_); }

  void Load() { state_ = LoadConfiguration(console_, pc_.DosServices()); }

  testing::ScratchDir dir_;
  ManualClock clock_;
  Pc pc_{clock_, dir_.Path()};
  RecordingScreenHost screen_;
  Console console_{pc_};
  Station state_;
};

TEST_F(LoadConfigurationTest, WithoutTheFileSaysSoAndEndsWithCodeZero) {
  console_.ConsolePut(std::string_view("Stentor for dos"));
  console_.ConsoleNewLine();
  try {
    Load();
    FAIL() << "the program went on without its configuration";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(end.report, "");
  }
  EXPECT_EQ(screen_.PlainText(), "Stentor for dos\r\nUnable to Open the INI File\r\n");
  EXPECT_EQ(state_.PortNumber, 0);  // nothing was read
  EXPECT_FALSE(screen_.FullScreen());
}

TEST_F(LoadConfigurationTest, ADirectoryOfTheNameIsNoFile) {
  std::filesystem::create_directory(dir_.Path() / "stentor.INI");
  EXPECT_THROW(Load(), ProgramEnd);
  EXPECT_NE(screen_.PlainText().find("Unable to Open the INI File"), std::string::npos);
}

// Where each key lands.
struct KeyTarget {
  const char* section;
  const char* key;
  CountedString Station::*variable;  // nullptr: a macro text, by the key's digit
};

constexpr KeyTarget kTargets[] = {
    {"text", "text1", nullptr},
    {"text", "text2", nullptr},
    {"text", "text3", nullptr},
    {"text", "text4", nullptr},
    {"text", "text5", nullptr},
    {"text", "text6", nullptr},
    {"text", "text7", nullptr},
    {"text", "text8", nullptr},
    {"text", "text9", nullptr},
    {"text", "text0", nullptr},
    {"personal", "dxcall", &Station::DxCall},
    {"personal", "mycall", &Station::MyCall},
    {"personal", "myname", &Station::MyName},
    {"personal", "myqth", &Station::MyQth},
    {"personal", "myqraloc", &Station::MyQraloc},
    {"personal", "mytrx", &Station::MyTrx},
    {"personal", "mysoft", &Station::MySoft},
    {"personal", "mypower", &Station::MyPower},
    {"personal", "my1dant", &Station::My1dant},
    {"personal", "my2dant", &Station::My2dant},
    {"personal", "my3dant", &Station::My3dant},
};

const CountedString& Variable(const Station& state, const KeyTarget& target) {
  if (target.variable != nullptr) return state.*target.variable;
  const std::string key = target.key;
  return state.MacroTexts[static_cast<std::size_t>(key.back() - '0')];
}

TEST_F(LoadConfigurationTest, ReadsEveryKeyIntoItsVariable) {
  std::string file = "[TEXT]\r\n";
  for (const KeyTarget& t : kTargets) {
    if (std::string(t.section) == "personal" && std::string(t.key) == "dxcall") {
      file += "[Personal]\r\n";
    }
    file += std::string(t.key) + "= value of " + t.key + " ;kept\r\n";
  }
  dir_.Write("stentor.INI", file + "[comport]\r\nport=2\r\n");
  Load();
  for (const KeyTarget& t : kTargets) {
    SCOPED_TRACE(t.key);
    EXPECT_EQ(Variable(state_, t).Str(), std::string(" value of ") + t.key + " ;kept");
  }
  EXPECT_EQ(state_.PortNumber, 2);
  EXPECT_EQ(screen_.PlainText(), "");
}

TEST_F(LoadConfigurationTest, AnEmptyFileLeavesTextsEmptyAndSelectsComOne) {
  dir_.Write("stentor.INI", "");
  Load();
  for (const KeyTarget& t : kTargets) EXPECT_TRUE(Variable(state_, t).Empty()) << t.key;
  EXPECT_EQ(state_.PortNumber, 1);
}

TEST_F(LoadConfigurationTest, FindsAFileNamedInCapitals) {
  dir_.Write("STENTOR.INI", "[personal]\r\nmycall=QZ7XT\r\n");
  Load();
  EXPECT_EQ(state_.MyCall, CountedString("QZ7XT"));
}

struct PortCase {
  const char* line;  // nullptr: no port key
  std::int16_t port;
};

constexpr PortCase kPortCases[] = {
    {nullptr, 1},           {"port=3", 3},     {"port=2.6", 3},   {"port=2 ", 1},
    {"port= 4", 4},         {"port=three", 1}, {"port=65537", 1}, {"port=65535", -1},
    {"port=32768", -32768}, {"port=-1", -1},   {"port=0", 0},     {"port=7", 7},
    {"port=2147483648", 1}, {"port=1e1", 10},  {"PORT=2", 2},     {"port=", 1},
};

TEST_F(LoadConfigurationTest, PortNumberIsTheLow16BitsOfTheRoundedValue) {
  for (const PortCase& c : kPortCases) {
    SCOPED_TRACE(c.line == nullptr ? "no key" : c.line);
    dir_.Write("stentor.INI", std::string("[comport]\r\n") + (c.line ? c.line : "") + "\r\n");
    const Station state = LoadConfiguration(console_, pc_.DosServices());
    EXPECT_EQ(state.PortNumber, c.port);
  }
}

TEST_F(LoadConfigurationTest, UnshiftOnSpaceIsOffUnlessTheRttySectionSwitchesItOn) {
  const std::pair<const char*, bool> cases[] = {{"", false},
                                                {"[rtty]\r\nunshift=on", true},
                                                {"[RTTY]\r\nUnshift= Yes ", true},
                                                {"[rtty]\r\nunshift=1", true},
                                                {"[rtty]\r\nunshift=off", false},
                                                {"[rtty]\r\nunshift=maybe", false},
                                                {"[modem]\r\nunshift=on", false}};
  for (const auto& [text, on] : cases) {
    SCOPED_TRACE(text);
    dir_.Write("stentor.INI", std::string(text) + "\r\n");
    EXPECT_EQ(LoadConfiguration(console_, pc_.DosServices()).unshiftOnSpace, on);
  }
}

}  // namespace
}  // namespace stentor
