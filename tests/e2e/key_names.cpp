#include "key_names.h"

#include <array>
#include <charconv>
#include <utility>

#include "key_sequences.h"

namespace stentor::e2e {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kPlainKeys{{
    {"Enter", keys::kEnter},
    {"Esc", keys::kEsc},
    {"Tab", keys::kTab},
    {"Backspace", keys::kBackspace},
    {"Del", keys::kDelete},
    {"Ins", keys::kInsert},
    {"PgUp", keys::kPageUp},
    {"PgDn", keys::kPageDown},
    {"Up", keys::kUp},
    {"Down", keys::kDown},
    {"Left", keys::kLeft},
    {"Right", keys::kRight},
    {"Home", keys::kHome},
    {"End", keys::kEnd},
    {"Space", " "},
}};

// The final byte of the cursor keys' `CSI 1;m X` form.
constexpr std::array<std::pair<std::string_view, char>, 6> kCursorKeys{
    {{"Up", 'A'}, {"Down", 'B'}, {"Right", 'C'}, {"Left", 'D'}, {"Home", 'H'}, {"End", 'F'}}};

constexpr std::array<std::pair<std::string_view, unsigned>, 3> kModifiers{
    {{"Ctrl-", keys::kCtrl}, {"Alt-", keys::kAlt}, {"Shift-", keys::kShift}}};

constexpr int kFunctionKeys = 12;

std::optional<int> Number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

unsigned TakeModifiers(std::string_view& name) {
  unsigned mods = keys::kNoMod;
  for (bool more = true; more;) {
    more = false;
    for (const auto& [prefix, bit] : kModifiers) {
      if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) {
        mods |= bit;
        name.remove_prefix(prefix.size());
        more = true;
      }
    }
  }
  return mods;
}

std::optional<std::string> Click(std::string_view name) {
  constexpr std::string_view kPrefix = "Click:";
  if (name.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto row = Number(name.substr(0, colon));
  const auto col = Number(name.substr(colon + 1));
  if (!row || !col) return std::nullopt;
  return keys::Click(*row, *col);
}

std::optional<std::string> Modified(std::string_view key, unsigned mods) {
  if (key.size() == 1) {
    const char character = key.front();
    if (mods == keys::kNoMod) return std::string(1, character);
    if (mods == keys::kAlt) return keys::Alt(character);
    if (mods == keys::kCtrl) return keys::Ctrl(character);
    return std::nullopt;
  }
  if (key.front() == 'F') {
    const auto number = Number(key.substr(1));
    if (number && *number >= 1 && *number <= kFunctionKeys) return keys::F(*number, mods);
  }
  if (mods != keys::kNoMod) {
    for (const auto& [cursorName, final] : kCursorKeys) {
      if (key == cursorName) return keys::Cursor(final, mods);
    }
    return std::nullopt;
  }
  for (const auto& [plainName, bytes] : kPlainKeys) {
    if (key == plainName) return std::string(bytes);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> KeyBytes(std::string_view name) {
  if (auto click = Click(name)) return click;
  const unsigned mods = TakeModifiers(name);
  if (name.empty()) return std::nullopt;
  return Modified(name, mods);
}

}  // namespace stentor::e2e
