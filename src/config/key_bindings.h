#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ini_file.h"
#include "platform/keyboard.h"

namespace stentor {

// Alternative keys for the commands whose own keys terminals, consoles and window managers
// often take (F10, Alt-F1 to Alt-F5, Ctrl-F1 to Ctrl-F6, Alt-X). An alternative stands for
// the command's own key, which keeps working wherever it arrives. Section "keys", one key per
// command (names below), each value a key name or a comma-separated list of them, or "none";
// a missing key or an empty value gives the command its default alternatives.
struct KeyBindings {
  // An alternative key and the extended key (its scan code) it stands for.
  struct Binding {
    BiosKey key;  // an ordinary key (character, e.g. Ctrl-T as 0x14) or an extended one (0, scan)
    std::uint8_t command = 0;
  };
  std::vector<Binding> bindings;
  // What was wrong in the section, as sentences for the user.
  std::vector<std::string> problems;

  // The command's scan code when the key, as the program read it, is an alternative. For an
  // ordinary key only the character counts (the program reads no scan code for it).
  std::optional<std::uint8_t> CommandFor(std::uint8_t character, std::uint8_t scan) const;
};

// The commands with alternatives: their key in section "keys", their own key's scan code and
// the alternatives they have when the key is missing.
struct KeyCommandName {
  std::string_view name;
  std::uint8_t command;
  std::string_view defaults;
};
inline constexpr std::string_view kKeysSection = "keys";
inline constexpr std::array<KeyCommandName, 13> kKeyCommandNames = {{
    {"ptt", 0x44, "ctrl-t"},      // F10
    {"exit", 0x2D, "ctrl-q"},     // Alt-X
    {"text1", 0x68, "shift-f1"},  // Alt-F1 to Alt-F5
    {"text2", 0x69, "shift-f2"},
    {"text3", 0x6A, "shift-f3"},
    {"text4", 0x6B, "shift-f4"},
    {"text5", 0x6C, "shift-f5"},
    {"speed45", 0x5E, "alt-1"},  // Ctrl-F1 to Ctrl-F6
    {"speed50", 0x5F, "alt-2"},
    {"speed75", 0x60, "alt-3"},
    {"speed100", 0x61, "alt-4"},
    {"speed300", 0x62, "alt-5"},
    {"speed1200", 0x63, "alt-6"},
}};

// The BIOS key a key name names, in any case: "ctrl-a" to "ctrl-z", "alt-a" to "alt-z",
// "alt-0" to "alt-9", "f1" to "f12" with "shift-", "ctrl-" or "alt-" before them. None for
// anything else.
std::optional<BiosKey> ParseKeyName(std::string_view name);

// The bindings of section "keys" (the defaults for the keys missing there), with a problem
// for each value or key in the section the program does not know.
KeyBindings ReadKeyBindings(const IniFile& ini);

}  // namespace stentor
