#pragma once

#include <cstdint>

#include "platform/keyboard.h"

namespace stentor {

// What the terminal's input means to the PC.
struct InputEvent {
  enum class Type : std::uint8_t {
    Key,               // key: a BIOS key
    ShiftState,        // shiftBits: Shift, Ctrl and Alt of the BIOS shift byte, now held
    LeftPress,         // column, row (from 1): the left mouse button went down
    Break,             // Ctrl-C: this terminal's Ctrl-Break
    KittyFlags,        // value: the terminal answered the keyboard-protocol query
    DeviceAttributes,  // the terminal answered the device-attributes query
  };
  Type type = Type::Key;
  BiosKey key;
  std::uint8_t shiftBits = 0;
  int column = 0;
  int row = 0;
  int value = 0;

  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

}  // namespace stentor
