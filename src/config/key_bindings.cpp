#include "config/key_bindings.h"

#include <algorithm>

#include "config/section_keys.h"
#include "config/text_functions.h"

namespace stentor {
namespace {

constexpr std::string_view kNone = "none";
constexpr char kListSeparator = ',';

// The scan codes of the letters a to z on the US keyboard.
constexpr std::array<std::uint8_t, 26> kLetterScans = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Alt-1 to Alt-9 and Alt-0.
constexpr std::uint8_t kAltOneScan = 0x78;
constexpr std::uint8_t kAltZeroScan = 0x81;

// The function keys' scan codes: F1 to F10 plain, with Shift, Ctrl and Alt; F11 and F12.
struct FunctionScans {
  std::string_view prefix;
  std::uint8_t f1;
  std::uint8_t f11;
};
constexpr std::array<FunctionScans, 4> kFunctionScans = {{
    {"", 0x3B, 0x85},
    {"shift-", 0x54, 0x87},
    {"ctrl-", 0x5E, 0x89},
    {"alt-", 0x68, 0x8B},
}};

std::string Lower(std::string_view text) {
  std::string out(TrimSpacesView(text));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<int> Number(std::string_view digits) {
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<BiosKey> FunctionKey(std::string_view name) {
  for (auto it = kFunctionScans.rbegin(); it != kFunctionScans.rend(); ++it) {
    if (!name.starts_with(it->prefix) || !name.substr(it->prefix.size()).starts_with('f')) continue;
    const auto number = Number(name.substr(it->prefix.size() + 1));
    if (!number || *number < 1 || *number > 12) return std::nullopt;
    const int scan = *number <= 10 ? it->f1 + *number - 1 : it->f11 + (*number - 11);
    return BiosKey{0, static_cast<std::uint8_t>(scan)};
  }
  return std::nullopt;
}

std::optional<BiosKey> LetterOrDigitKey(std::string_view name) {
  const bool ctrl = name.starts_with("ctrl-");
  const bool alt = name.starts_with("alt-");
  if (!ctrl && !alt) return std::nullopt;
  const std::string_view rest = name.substr(ctrl ? 5 : 4);
  if (rest.size() != 1) return std::nullopt;
  const char c = rest[0];
  if (c >= 'a' && c <= 'z') {
    const std::uint8_t scan = kLetterScans[static_cast<std::size_t>(c - 'a')];
    return ctrl ? BiosKey{static_cast<std::uint8_t>(c - 'a' + 1), scan} : BiosKey{0, scan};
  }
  if (alt && c >= '0' && c <= '9') {
    return BiosKey{0, c == '0' ? kAltZeroScan : static_cast<std::uint8_t>(kAltOneScan + c - '1')};
  }
  return std::nullopt;
}

// The keys a value names; a problem for each name that is no key.
void AddKeys(std::string_view value, const KeyCommandName& command, KeyBindings& out) {
  if (Lower(value) == kNone) return;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = std::min(value.find(kListSeparator, at), value.size());
    const std::string_view name = value.substr(at, end - at);
    if (const auto key = ParseKeyName(name)) {
      out.bindings.push_back({*key, command.command});
    } else {
      out.problems.push_back("stentor.INI [keys] " + std::string(command.name) + ": \"" +
                             std::string(TrimSpacesView(name)) + "\" is no key name; left out.");
    }
    if (end >= value.size()) return;
    at = end + 1;
  }
}

}  // namespace

std::optional<std::uint8_t> KeyBindings::CommandFor(std::uint8_t character,
                                                    std::uint8_t scan) const {
  for (const Binding& b : bindings) {
    const bool same =
        b.key.character != 0 ? b.key.character == character : character == 0 && b.key.scan == scan;
    if (same) return b.command;
  }
  return std::nullopt;
}

std::optional<BiosKey> ParseKeyName(std::string_view name) {
  const std::string lower = Lower(name);
  if (auto key = FunctionKey(lower)) return key;
  return LetterOrDigitKey(lower);
}

KeyBindings ReadKeyBindings(const IniFile& ini) {
  KeyBindings out;
  const CountedString section(kKeysSection);
  for (const KeyCommandName& command : kKeyCommandNames) {
    // An empty value is a missing key, as everywhere in the file.
    const CountedString value = ini.ReadString(section, CountedString(command.name));
    AddKeys(value.Empty() ? command.defaults : value.View(), command, out);
  }
  for (const SectionLine& line : SectionKeys(ini, kKeysSection)) {
    const bool known = std::any_of(kKeyCommandNames.begin(), kKeyCommandNames.end(),
                                   [&](const KeyCommandName& c) { return c.name == line.key; });
    if (!known) {
      out.problems.push_back("stentor.INI [keys]: \"" + (line.hasEquals ? line.key : line.text) +
                             "\" is no key of ours.");
    }
  }
  return out;
}

}  // namespace stentor
