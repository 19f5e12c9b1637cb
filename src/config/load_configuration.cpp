#include "config/load_configuration.h"

#include <array>
#include <cstdint>

#include "config/ini_file.h"
#include "config/switch_word.h"

namespace stentor {
namespace {

// A text key and the variable it fills.
struct TextKey {
  std::string_view section;
  std::string_view key;
  CountedString& (*variable)(Station&);
};

// The text keys in the order they are read.
constexpr std::array<TextKey, 21> kTextKeys{{
    {"text", "text1", [](Station& s) -> CountedString& { return s.MacroTexts[1]; }},
    {"text", "text2", [](Station& s) -> CountedString& { return s.MacroTexts[2]; }},
    {"text", "text3", [](Station& s) -> CountedString& { return s.MacroTexts[3]; }},
    {"text", "text4", [](Station& s) -> CountedString& { return s.MacroTexts[4]; }},
    {"text", "text5", [](Station& s) -> CountedString& { return s.MacroTexts[5]; }},
    {"text", "text6", [](Station& s) -> CountedString& { return s.MacroTexts[6]; }},
    {"text", "text7", [](Station& s) -> CountedString& { return s.MacroTexts[7]; }},
    {"text", "text8", [](Station& s) -> CountedString& { return s.MacroTexts[8]; }},
    {"text", "text9", [](Station& s) -> CountedString& { return s.MacroTexts[9]; }},
    {"text", "text0", [](Station& s) -> CountedString& { return s.MacroTexts[0]; }},
    {"personal", "dxcall", [](Station& s) -> CountedString& { return s.DxCall; }},
    {"personal", "mycall", [](Station& s) -> CountedString& { return s.MyCall; }},
    {"personal", "myname", [](Station& s) -> CountedString& { return s.MyName; }},
    {"personal", "myqth", [](Station& s) -> CountedString& { return s.MyQth; }},
    {"personal", "myqraloc", [](Station& s) -> CountedString& { return s.MyQraloc; }},
    {"personal", "mytrx", [](Station& s) -> CountedString& { return s.MyTrx; }},
    {"personal", "mysoft", [](Station& s) -> CountedString& { return s.MySoft; }},
    {"personal", "mypower", [](Station& s) -> CountedString& { return s.MyPower; }},
    {"personal", "my1dant", [](Station& s) -> CountedString& { return s.My1dant; }},
    {"personal", "my2dant", [](Station& s) -> CountedString& { return s.My2dant; }},
    {"personal", "my3dant", [](Station& s) -> CountedString& { return s.My3dant; }},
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

Station LoadConfiguration(Console& console, Dos& dos) {
  const ConfigurationFile file(dos);
  return LoadConfiguration(console, dos, file);
}

Station LoadConfiguration(Console& console, Dos& dos, const ConfigurationFile& file) {
  if (file.ReadError()) throw *file.ReadError();
  if (!file.Read()) ReportMissingFile(console, dos);
  Station station;
  const IniFile& ini = file.Ini();
  for (const TextKey& entry : kTextKeys) {
    entry.variable(station) = ini.ReadString(entry.section, entry.key);
  }
  station.log = ParseContactLogSettings(
      [&ini](std::string_view key) { return ini.ReadString("log", CountedString(key)).Str(); });
  const std::int32_t port = ini.ReadInteger("comport", "port", kDefaultPort);
  station.PortNumber = static_cast<std::int16_t>(static_cast<std::uint16_t>(port & 0xFFFF));
  // A word that is no switch leaves it off, as the receive decoding is without the key.
  ParseSwitchWord(ini.ReadString("rtty", "unshift").View(), &station.unshiftOnSpace);
  return station;
}

}  // namespace stentor
