#include "config/load_configuration.h"

#include <array>
#include <cstdint>

#include "config/ini_file.h"

namespace stentor {
namespace {

// A text key and the variable it fills.
struct TextKey {
  std::string_view section;
  std::string_view key;
  CountedString& (*variable)(ProgramState&);
};

// The text keys in the order they are read.
constexpr std::array<TextKey, 21> kTextKeys{{
    {"text", "text1", [](ProgramState& s) -> CountedString& { return s.MacroTexts[1]; }},
    {"text", "text2", [](ProgramState& s) -> CountedString& { return s.MacroTexts[2]; }},
    {"text", "text3", [](ProgramState& s) -> CountedString& { return s.MacroTexts[3]; }},
    {"text", "text4", [](ProgramState& s) -> CountedString& { return s.MacroTexts[4]; }},
    {"text", "text5", [](ProgramState& s) -> CountedString& { return s.MacroTexts[5]; }},
    {"text", "text6", [](ProgramState& s) -> CountedString& { return s.MacroTexts[6]; }},
    {"text", "text7", [](ProgramState& s) -> CountedString& { return s.MacroTexts[7]; }},
    {"text", "text8", [](ProgramState& s) -> CountedString& { return s.MacroTexts[8]; }},
    {"text", "text9", [](ProgramState& s) -> CountedString& { return s.MacroTexts[9]; }},
    {"text", "text0", [](ProgramState& s) -> CountedString& { return s.MacroTexts[0]; }},
    {"personal", "dxcall", [](ProgramState& s) -> CountedString& { return s.DxCall; }},
    {"personal", "mycall", [](ProgramState& s) -> CountedString& { return s.MyCall; }},
    {"personal", "myname", [](ProgramState& s) -> CountedString& { return s.MyName; }},
    {"personal", "myqth", [](ProgramState& s) -> CountedString& { return s.MyQth; }},
    {"personal", "myqraloc", [](ProgramState& s) -> CountedString& { return s.MyQraloc; }},
    {"personal", "mytrx", [](ProgramState& s) -> CountedString& { return s.MyTrx; }},
    {"personal", "mysoft", [](ProgramState& s) -> CountedString& { return s.MySoft; }},
    {"personal", "mypower", [](ProgramState& s) -> CountedString& { return s.MyPower; }},
    {"personal", "my1dant", [](ProgramState& s) -> CountedString& { return s.My1dant; }},
    {"personal", "my2dant", [](ProgramState& s) -> CountedString& { return s.My2dant; }},
    {"personal", "my3dant", [](ProgramState& s) -> CountedString& { return s.My3dant; }},
}};

constexpr std::int32_t kDefaultPort = 1;
constexpr std::string_view kMissingFileMessage = "Unable to Open the INI File";

[[noreturn]] void ReportMissingFile(Console& console, Dos& dos) {
  console.ConsolePut(kMissingFileMessage);
  dos.IoCheck("LoadConfiguration");
  console.ConsoleNewLine();
  dos.IoCheck("LoadConfiguration");
  dos.Halt(0);
}

}  // namespace

void LoadConfiguration(Console& console, ProgramState& state, Dos& dos) {
  IniFile ini(dos);
  if (!ini.Open(kConfigurationFileName)) ReportMissingFile(console, dos);
  for (const TextKey& entry : kTextKeys) {
    entry.variable(state) = ini.ReadString(entry.section, entry.key);
  }
  const std::int32_t port = ini.ReadInteger("comport", "port", kDefaultPort);
  state.PortNumber = static_cast<std::int16_t>(static_cast<std::uint16_t>(port & 0xFFFF));
}

}  // namespace stentor
