#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keyboard.h"

namespace stentor {

// Keys of the one-line editor: characters, and scan codes of extended keys.
namespace editor_keys {
inline constexpr std::uint8_t kBackspace = 0x08;
inline constexpr std::uint8_t kEnter = 0x0D;
inline constexpr std::uint8_t kEscape = 0x1B;
inline constexpr std::uint8_t kFirstPrintable = 0x20;
// DEL, also the byte of a typed character that has no code-page byte: no character.
inline constexpr std::uint8_t kDeleteCharacter = 0x7F;
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kInsert = 0x52;
inline constexpr std::uint8_t kDelete = 0x53;
inline constexpr std::uint8_t kWordLeft = 0x73;   // Ctrl-Left
inline constexpr std::uint8_t kWordRight = 0x74;  // Ctrl-Right
}  // namespace editor_keys

// The text being edited, its cursor and mode, and what each key does to them. Editing
// starts with the cursor after the text, in insert mode; a character as the very first key
// replaces the whole text.
class LineEditor {
 public:
  enum class Outcome { Editing, Accepted, Escaped };

  LineEditor(std::string_view text, std::size_t maxLength);

  // One key as the BIOS gives it: a character, or character 0 and the scan code.
  Outcome Apply(BiosKey key);

  const std::string& Text() const { return text_; }
  std::size_t Cursor() const { return cursor_; }
  bool Inserting() const { return inserting_; }

 private:
  Outcome ApplyCharacter(std::uint8_t ch);
  void ApplyExtended(std::uint8_t scan);
  void Type(std::uint8_t ch);
  void WordLeft();
  void WordRight();

  std::string text_;
  std::size_t maxLength_;
  std::size_t cursor_;
  bool inserting_ = true;
  bool firstKey_ = true;
};

// A byte the editor takes as a character of the text.
constexpr bool IsTextCharacter(std::uint8_t ch) {
  return ch >= editor_keys::kFirstPrintable && ch != editor_keys::kDeleteCharacter;
}

// The text without the blanks at its start and end.
std::string_view TrimBlanks(std::string_view text);

}  // namespace stentor
