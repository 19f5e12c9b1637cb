#pragma once

#include <array>
#include <cstdint>

namespace stentor {

// Keys that do not type text, as the terminal names them.
enum class NamedKey : std::uint8_t {
  None,  // a text key
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Insert,
  Delete,
  Home,
  End,
  PageUp,
  PageDown,
  Up,
  Down,
  Left,
  Right,
  Begin,
  Enter,
  KeypadEnter,
  Tab,
  Backspace,
  Escape,
  Pause,
  LeftShift,
  RightShift,
  LeftCtrl,
  RightCtrl,
  LeftAlt,
  RightAlt,
  AltGr,
  Other,  // a key the PC has no use for (media keys, F13 and up, lock keys)
};

// Modifier bits as the terminals encode them (the number sent is one more than these).
namespace key_mods {
inline constexpr std::uint8_t kShift = 0x01;
inline constexpr std::uint8_t kAlt = 0x02;
inline constexpr std::uint8_t kCtrl = 0x04;
}  // namespace key_mods

enum class KeyAction : std::uint8_t { Press = 1, Repeat = 2, Release = 3 };

// One key event as a terminal reported it.
struct KeyReport {
  NamedKey named = NamedKey::None;
  char32_t key = 0;                // a text key: its unshifted character
  char32_t shifted = 0;            // the shifted character, when the terminal says (kitty)
  char32_t baseLayout = 0;         // the key of the US layout at the same place (kitty)
  std::array<char32_t, 4> text{};  // the text the key types, when the terminal says (kitty)
  std::uint8_t textLength = 0;
  std::uint8_t mods = 0;  // key_mods bits
  KeyAction action = KeyAction::Press;
  bool modsGiven = false;   // the sequence carried a modifier field
  bool escapeCode = false;  // came as a CSI or SS3 sequence (not as a plain byte or text)
};

// What one sequence at the front of the terminal's input stands for.
struct ParsedInput {
  enum class Kind : std::uint8_t {
    Nothing,           // a well-formed sequence of no use here (releases, motion, focus)
    Key,               // key
    LeftPress,         // column, row: a press of the left mouse button
    KittyFlags,        // value: the answer to the keyboard-protocol query
    DeviceAttributes,  // the answer to the primary device-attributes query
  };
  Kind kind = Kind::Nothing;
  KeyReport key;
  int column = 0;
  int row = 0;
  int value = 0;
};

}  // namespace stentor
