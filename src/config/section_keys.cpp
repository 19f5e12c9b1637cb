#include "config/section_keys.h"

#include <algorithm>
#include <array>

#include "config/text_functions.h"

namespace stentor {
namespace {

struct SectionNames {
  std::string_view section;
  std::vector<std::string_view> keys;
};

// The keys the program reads in the sections of its own.
const std::array<SectionNames, 3>& KnownKeys() {
  static const std::array<SectionNames, 3> known = {{
      {"text",
       {"text1", "text2", "text3", "text4", "text5", "text6", "text7", "text8", "text9", "text0"}},
      {"personal",
       {"dxcall", "mycall", "myname", "myqth", "myqraloc", "mytrx", "mysoft", "mypower", "my1dant",
        "my2dant", "my3dant"}},
      {"comport", {"port", "com1", "com2", "com3", "com4"}},
  }};
  return known;
}

std::string LowerTrimmed(std::string_view text) {
  std::string out(TrimSpacesView(text));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::vector<SectionLine> SectionKeys(const IniFile& ini, std::string_view section) {
  std::vector<SectionLine> keys;
  const std::int32_t header = ini.FindSection(CountedString(section), 1);
  if (header == 0) return keys;
  for (std::int32_t n = header + 1; n <= ini.Lines().Count(); ++n) {
    const std::string_view line = ini.Lines().LineView(n);
    const CountedString text(line);
    if (IniFile::IsCommentOrBlank(text)) continue;
    if (IniFile::IsSectionHeader(text)) break;
    keys.push_back({LowerTrimmed(IniFile::KeyPart(text).View()), std::string(TrimSpacesView(line)),
                    line.find('=') != std::string_view::npos});
  }
  return keys;
}

std::vector<std::string> UnknownKeys(const IniFile& ini) {
  std::vector<std::string> notes;
  for (const SectionNames& known : KnownKeys()) {
    const std::string where = "stentor.INI [" + std::string(known.section) + "]: ";
    for (const SectionLine& line : SectionKeys(ini, known.section)) {
      if (!line.hasEquals) {
        notes.push_back(where + "\"" + line.text + "\" has no \"=\" and is no key line.");
      } else if (std::find(known.keys.begin(), known.keys.end(), line.key) == known.keys.end()) {
        notes.push_back(where + "\"" + line.key + "\" is not a key the program reads.");
      }
    }
  }
  return notes;
}

}  // namespace stentor
