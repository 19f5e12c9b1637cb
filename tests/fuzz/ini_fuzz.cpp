// Fuzz target of the configuration reader: arbitrary bytes as the configuration file, then
// Open and every read, with names taken from the file itself and the names the program asks
// for. Besides the sanitizers' checks, the stored lines are compared with a plain model of
// how DOS reads a text file, and each lookup result with the line it names.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "config/com_wiring_reader.h"
#include "config/ini_file.h"
#include "config/modem_settings_reader.h"
#include "config/text_functions.h"
#include "platform/dos.h"

namespace stentor {
namespace {

constexpr std::string_view kFileName = "stentor.INI";
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = 0x1A;
constexpr int kMaxDerivedNames = 8;  // each name costs five scans of up to 8192 lines

// A directory of this process's own, made once and removed at the end.
class FuzzDir {
 public:
  FuzzDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "stentor-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~FuzzDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "ini_fuzz: %s\n", what);
  std::abort();
}

// The lines DOS reads from the bytes: CR ends a line, an LF after it belongs to the line end,
// Ctrl-Z ends the file, 255 bytes a line kept, 8192 lines kept. A file without any CR but
// with LFs ends its lines at LF instead.
std::vector<std::string> ModelLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find(kCtrlZ));
  const bool lf =
      bytes.find(kCr) == std::string_view::npos && bytes.find(kLf) != std::string_view::npos;
  const char end = lf ? kLf : kCr;
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t stop = std::min(bytes.find(end, at), bytes.size());
    if (lines.size() < IniLines::kCapacity) {
      lines.emplace_back(bytes.substr(at, std::min<std::size_t>(stop - at, 255)));
    }
    at = stop + 1;
    if (!lf && stop < bytes.size() && at < bytes.size() && bytes[at] == kLf) ++at;
  }
  return lines;
}

void CheckLines(const IniLines& stored, const std::vector<std::string>& model) {
  Require(stored.Count() == static_cast<int>(model.size()), "line count differs from DOS");
  for (int n = 1; n <= stored.Count(); ++n) {
    const CountedString line = stored.GetLine(n);
    Require(line.View() == model[static_cast<std::size_t>(n - 1)], "line differs from DOS");
    Require(stored.HoldsCopy(n) == !line.Empty(), "an empty line holds a copy");
  }
  for (const int n : {std::numeric_limits<int>::min(), -1, 0, stored.Count() + 1, 8192, 8193,
                      std::numeric_limits<int>::max()}) {
    if (stored.IsOutOfRange(n)) Require(stored.GetLine(n).Empty(), "out of range line read");
  }
}

// Every read the program and the platform make, for one section and key.
void ReadAll(const IniFile& ini, const CountedString& section, const CountedString& key,
             std::int32_t firstLine) {
  const std::int32_t line = ini.FindKey(section, key);
  const CountedString value = ini.ReadString(section, key);
  if (line == 0) {
    Require(value.Empty(), "a value for a key not found");
  } else {
    Require(line >= 2 && line <= ini.Lines().Count(), "key line out of range");
    Require(value == IniFile::ValuePart(ini.Lines().GetLine(line)), "value not its line's");
  }
  const double real = ini.ReadReal(section, key, 0.5);
  Require(real == real, "ReadReal gave NaN");
  const std::int32_t fallback = firstLine;
  const std::int32_t integer = ini.ReadInteger(section, key, fallback);
  if (real == 0.5) Require(integer == 1 || integer == fallback, "rounding 0.5");
  const std::int32_t header = ini.FindSection(section, firstLine);
  Require(header == 0 || (header >= std::max(firstLine, 1) && header <= ini.Lines().Count()),
          "section line out of range");
  IniFile::KeyPart(key);
  IniFile::IsCommentOrBlank(key);
  IniFile::IsSectionHeader(section);
  UpperAscii(TrimSpaces(section));
}

constexpr std::string_view kKnownNames[][2] = {
    {"text", "text1"},
    {"text", "text5"},
    {"text", "text0"},
    {"personal", "dxcall"},
    {"personal", "mycall"},
    {"personal", "my3dant"},
    {"comport", "port"},
    {"comport", "com1"},
    {"", ""},
    {"[", "="},
    {" comport ", " PORT "},
};

std::int32_t FourBytes(const std::uint8_t* data, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4 && i < size; ++i) value = value << 8 | data[i];
  return static_cast<std::int32_t>(value);
}

void Exercise(const IniFile& ini, const std::uint8_t* data, std::size_t size) {
  const std::int32_t firstLine = FourBytes(data, size);
  for (const auto& names : kKnownNames) ReadAll(ini, names[0], names[1], firstLine);
  ReadAll(ini, "comport", "port", 1);

  // Names as the file writes them: each header's inner text, each line's key part.
  CountedString section;
  const int lines = std::min(ini.Lines().Count(), kMaxDerivedNames);
  for (int n = 1; n <= lines; ++n) {
    const CountedString line = ini.Lines().GetLine(n);
    if (IniFile::IsSectionHeader(line)) {
      const CountedString trimmed = TrimSpaces(line);
      section = CountedString(trimmed.View().substr(1, trimmed.Length() - 2));
    }
    ReadAll(ini, section, IniFile::KeyPart(line), n);
  }
  // Raw slices of the input as names.
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  ReadAll(ini, raw.substr(0, 255), raw.substr(std::min<std::size_t>(size, 7), 255), 1);

  const ComWiring wiring = ReadComWiring(ini);
  for (const std::string& port : wiring.lines) {
    Require(port.size() <= 255, "wiring value too long");
    Require(port.empty() || (port.front() != ' ' && port.back() != ' '), "wiring untrimmed");
  }
  const ModemSettings modem = ReadModemSettings(ini);
  Require(modem.mark > 0 && modem.shift > 0, "modem tones out of range");
}

}  // namespace
}  // namespace stentor

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace stentor;
  static const FuzzDir dir;
  {
    std::ofstream out(dir.Path() / std::string(kFileName), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Require(out.good(), "could not write the input file");
  }
  Dos dos(dir.Path());
  IniFile ini(dos);
  Require(ini.Open(kFileName), "Open failed on an existing file");
  Require(dos.PendingIo() == 0, "an I/O code left pending");
  // A UTF-8 file is converted line by line; the byte model holds for the others.
  if (!ini.Lines().Notes().utf8) {
    CheckLines(ini.Lines(), ModelLines({reinterpret_cast<const char*>(data), size}));
  }
  Exercise(ini, data, size);
  return 0;
}
