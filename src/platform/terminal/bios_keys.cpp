#include "platform/terminal/bios_keys.h"

#include <array>
#include <optional>
#include <string_view>

namespace stentor {
namespace {

using KeyTable = std::array<std::uint8_t, 128>;

// The US keyboard's rows: the first key of each row and its scan code.
struct KeyRow {
  std::string_view plain;
  std::string_view shifted;
  std::uint8_t firstScan;
};
constexpr std::array<KeyRow, 4> kRows = {{
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
}};
constexpr std::uint8_t kSpaceScan = 0x39;

constexpr KeyTable MakeScanTable() {
  KeyTable table{};
  for (const KeyRow& row : kRows) {
    for (std::size_t i = 0; i < row.plain.size(); ++i) {
      const auto scan = static_cast<std::uint8_t>(row.firstScan + i);
      table[static_cast<std::size_t>(row.plain[i])] = scan;
      table[static_cast<std::size_t>(row.shifted[i])] = scan;
    }
  }
  table[' '] = kSpaceScan;
  return table;
}
constexpr KeyTable kScanOf = MakeScanTable();

constexpr KeyTable MakeShiftTable() {
  KeyTable table{};
  for (const KeyRow& row : kRows) {
    for (std::size_t i = 0; i < row.plain.size(); ++i) {
      table[static_cast<std::size_t>(row.plain[i])] = static_cast<std::uint8_t>(row.shifted[i]);
    }
  }
  return table;
}
constexpr KeyTable kShiftedOf = MakeShiftTable();

constexpr KeyTable MakeUnshiftTable() {
  KeyTable table{};
  for (const KeyRow& row : kRows) {
    for (std::size_t i = 0; i < row.plain.size(); ++i) {
      table[static_cast<std::size_t>(row.plain[i])] = static_cast<std::uint8_t>(row.plain[i]);
      table[static_cast<std::size_t>(row.shifted[i])] = static_cast<std::uint8_t>(row.plain[i]);
    }
  }
  table[' '] = ' ';
  return table;
}
constexpr KeyTable kUnshiftedOf = MakeUnshiftTable();

// The Russian layout: each small Cyrillic letter and the US key it sits on.
constexpr std::u32string_view kCyrillicKeys = U"йцукенгшщзхъфывапролджэячсмитьбюё";
constexpr std::string_view kCyrillicUsKeys = "qwertyuiop[]asdfghjkl;'zxcvbnm,.`";

constexpr char32_t kCyrillicCapitalA = U'А';
constexpr char32_t kCyrillicCapitalYa = U'Я';
constexpr char32_t kCyrillicSmallA = U'а';
constexpr char32_t kCyrillicSmallYa = U'я';
constexpr char32_t kCyrillicCapitalYo = U'Ё';
constexpr char32_t kCyrillicSmallYo = U'ё';
constexpr char32_t kCaseOffset = kCyrillicSmallA - kCyrillicCapitalA;

char32_t LowerCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= kCyrillicCapitalA && c <= kCyrillicCapitalYa) return c + kCaseOffset;
  if (c == kCyrillicCapitalYo) return kCyrillicSmallYo;
  return c;
}

char32_t UpperCase(char32_t c) {
  if (c < 0x80) return kShiftedOf[c] != 0 ? kShiftedOf[c] : c;
  if (c >= kCyrillicSmallA && c <= kCyrillicSmallYa) return c - kCaseOffset;
  if (c == kCyrillicSmallYo) return kCyrillicCapitalYo;
  return c;
}

// The US key a character is typed on (its unshifted character), for ASCII and for the
// Cyrillic letters.
std::optional<char> UsKey(char32_t c) {
  c = LowerCase(c);
  if (c < 0x80) {
    if (kUnshiftedOf[c] == 0) return std::nullopt;
    return static_cast<char>(kUnshiftedOf[c]);
  }
  const std::size_t at = kCyrillicKeys.find(c);
  if (at == std::u32string_view::npos) return std::nullopt;
  return kCyrillicUsKeys[at];
}

// The key of the US layout that was pressed: kitty's base-layout key when it gave one.
std::optional<char> PressedUsKey(const KeyReport& key) {
  if (key.baseLayout != 0 && key.baseLayout < 0x80) return UsKey(key.baseLayout);
  return UsKey(key.key);
}

std::uint8_t ScanOf(char32_t c) {
  const auto us = UsKey(c);
  return us ? kScanOf[static_cast<std::size_t>(*us)] : 0;
}

// Alt with a key: character 0 and a scan code (the top row's digits have codes of their own).
std::optional<BiosKey> AltKey(char us) {
  if (us >= '1' && us <= '9') return BiosKey{0, static_cast<std::uint8_t>(0x78 + (us - '1'))};
  switch (us) {
    case '0':
      return BiosKey{0, 0x81};
    case '-':
      return BiosKey{0, 0x82};
    case '=':
      return BiosKey{0, 0x83};
    default:
      break;
  }
  const std::uint8_t scan = kScanOf[static_cast<std::size_t>(us)];
  if (scan == 0) return std::nullopt;
  return BiosKey{0, scan};
}

// Ctrl with a key: the control characters of the PC keyboard.
std::optional<BiosKey> CtrlKey(char us) {
  const std::uint8_t scan = kScanOf[static_cast<std::size_t>(us)];
  if (us >= 'a' && us <= 'z') return BiosKey{static_cast<std::uint8_t>(us - 'a' + 1), scan};
  switch (us) {
    case ' ':
    case '2':
      return BiosKey{0x00, 0x03};
    case '[':
      return BiosKey{0x1B, scan};
    case '\\':
      return BiosKey{0x1C, scan};
    case ']':
      return BiosKey{0x1D, scan};
    case '6':
    case '`':
      return BiosKey{0x1E, 0x07};
    case '-':
      return BiosKey{0x1F, 0x0C};
    default:
      return std::nullopt;
  }
}

// Extended keys: the scan code plain, with Shift, with Ctrl and with Alt (0: none).
struct ExtendedKey {
  NamedKey key;
  std::array<std::uint8_t, 4> scans;
};
constexpr std::array<ExtendedKey, 23> kExtendedKeys = {{
    {NamedKey::F1, {0x3B, 0x54, 0x5E, 0x68}},       {NamedKey::F2, {0x3C, 0x55, 0x5F, 0x69}},
    {NamedKey::F3, {0x3D, 0x56, 0x60, 0x6A}},       {NamedKey::F4, {0x3E, 0x57, 0x61, 0x6B}},
    {NamedKey::F5, {0x3F, 0x58, 0x62, 0x6C}},       {NamedKey::F6, {0x40, 0x59, 0x63, 0x6D}},
    {NamedKey::F7, {0x41, 0x5A, 0x64, 0x6E}},       {NamedKey::F8, {0x42, 0x5B, 0x65, 0x6F}},
    {NamedKey::F9, {0x43, 0x5C, 0x66, 0x70}},       {NamedKey::F10, {0x44, 0x5D, 0x67, 0x71}},
    {NamedKey::F11, {0x85, 0x87, 0x89, 0x8B}},      {NamedKey::F12, {0x86, 0x88, 0x8A, 0x8C}},
    {NamedKey::Home, {0x47, 0x47, 0x77, 0x97}},     {NamedKey::Up, {0x48, 0x48, 0x8D, 0x98}},
    {NamedKey::PageUp, {0x49, 0x49, 0x84, 0x99}},   {NamedKey::Left, {0x4B, 0x4B, 0x73, 0x9B}},
    {NamedKey::Begin, {0x4C, 0x4C, 0x8F, 0x00}},    {NamedKey::Right, {0x4D, 0x4D, 0x74, 0x9D}},
    {NamedKey::End, {0x4F, 0x4F, 0x75, 0x9F}},      {NamedKey::Down, {0x50, 0x50, 0x91, 0xA0}},
    {NamedKey::PageDown, {0x51, 0x51, 0x76, 0xA1}}, {NamedKey::Insert, {0x52, 0x52, 0x92, 0xA2}},
    {NamedKey::Delete, {0x53, 0x53, 0x93, 0xA3}},
}};

// The BIOS looks at Alt first, then Ctrl, then Shift.
int ModifierColumn(std::uint8_t mods) {
  if ((mods & key_mods::kAlt) != 0) return 3;
  if ((mods & key_mods::kCtrl) != 0) return 2;
  if ((mods & key_mods::kShift) != 0) return 1;
  return 0;
}

// Keys that type a control character: the character and scan code plain, with Shift, with
// Ctrl and with Alt.
struct ControlKeyEntry {
  NamedKey key;
  std::array<BiosKey, 4> keys;
};
constexpr std::array<ControlKeyEntry, 5> kControlKeys = {{
    {NamedKey::Enter, {{{0x0D, 0x1C}, {0x0D, 0x1C}, {0x0A, 0x1C}, {0x00, 0x1C}}}},
    {NamedKey::KeypadEnter, {{{0x0D, 0xE0}, {0x0D, 0xE0}, {0x0A, 0xE0}, {0x00, 0xA6}}}},
    {NamedKey::Tab, {{{0x09, 0x0F}, {0x00, 0x0F}, {0x00, 0x94}, {0x00, 0xA5}}}},
    {NamedKey::Backspace, {{{0x08, 0x0E}, {0x08, 0x0E}, {0x7F, 0x0E}, {0x00, 0x0E}}}},
    {NamedKey::Escape, {{{0x1B, 0x01}, {0x1B, 0x01}, {0x1B, 0x01}, {0x00, 0x01}}}},
}};

std::optional<BiosKey> NamedBiosKey(NamedKey named, std::uint8_t mods) {
  const auto column = static_cast<std::size_t>(ModifierColumn(mods));
  for (const ExtendedKey& e : kExtendedKeys) {
    if (e.key != named) continue;
    if (e.scans[column] == 0) return std::nullopt;
    return BiosKey{0, e.scans[column]};
  }
  for (const ControlKeyEntry& e : kControlKeys) {
    if (e.key == named) return e.keys[column];
  }
  return std::nullopt;
}

void AppendCharacter(char32_t c, const Cp866& cp866, std::vector<BiosKey>& out) {
  const auto byte = cp866.Typed(c);
  out.push_back(byte ? BiosKey{*byte, ScanOf(c)} : kUnmappableKey);
}

void AppendText(const KeyReport& key, const Cp866& cp866, std::vector<BiosKey>& out) {
  if (key.textLength > 0) {
    for (std::size_t i = 0; i < key.textLength; ++i) AppendCharacter(key.text[i], cp866, out);
    return;
  }
  if (key.key == 0) return;
  char32_t c = key.key;
  if ((key.mods & key_mods::kShift) != 0) c = key.shifted != 0 ? key.shifted : UpperCase(c);
  AppendCharacter(c, cp866, out);
}

}  // namespace

bool IsBreak(const KeyReport& key) {
  if (key.action == KeyAction::Release) return false;
  const bool ctrlOnly = (key.mods & (key_mods::kCtrl | key_mods::kAlt)) == key_mods::kCtrl;
  if (!ctrlOnly) return false;
  if (key.named == NamedKey::Pause) return true;
  return key.named == NamedKey::None && PressedUsKey(key) == 'c';
}

void AppendBiosKeys(const KeyReport& key, const Cp866& cp866, std::vector<BiosKey>& out) {
  if (key.action == KeyAction::Release) return;
  if (key.named != NamedKey::None) {
    if (const auto bios = NamedBiosKey(key.named, key.mods)) out.push_back(*bios);
    return;
  }
  const bool alt = (key.mods & key_mods::kAlt) != 0;
  const bool ctrl = (key.mods & key_mods::kCtrl) != 0;
  const auto us = PressedUsKey(key);
  if (alt && !(ctrl && key.textLength > 0)) {
    if (us == ' ') {
      out.push_back({0x20, kSpaceScan});
      return;
    }
    if (const auto bios = us ? AltKey(*us) : std::nullopt) {
      out.push_back(*bios);
      return;
    }
  } else if (ctrl && !alt) {
    if (const auto bios = us ? CtrlKey(*us) : std::nullopt) out.push_back(*bios);
    return;
  }
  AppendText(key, cp866, out);
}

}  // namespace stentor
