#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace stentor {

// Code page 866 as the PC's screen shows it and as the keyboard types it.
//
// Bytes 0x20 to 0xFF (but 0x7F) are the characters glibc's iconv gives for "CP866": ASCII,
// the Cyrillic letters, the box-drawing characters, the 0xFE square. 0x00 to 0x1F and 0x7F
// are shown as the glyphs of the PC's character ROM (smileys, card suits, arrows, the 0x7F
// house), from a table of our own; 0x00 shows blank. So no byte ever reaches the terminal as
// a control character.
//
// Typing goes the other way through the same mapping, for 0x20 to 0xFF but 0x7F only: the
// control bytes come from control keys, never from a typed glyph (a typed U+266A must not be
// Enter).
class Cp866 {
 public:
  // Builds the table through iconv. Throws std::runtime_error when the C library has no
  // CP866 conversion.
  static Cp866 Load();

  // The character shown for a byte of video memory.
  char32_t Glyph(std::uint8_t byte) const { return glyphs_[byte]; }
  // The same in UTF-8, made once for every byte: the screen is drawn from it.
  std::string_view Utf8Glyph(std::uint8_t byte) const {
    const Utf8Bytes& glyph = utf8_[byte];
    return {glyph.bytes.data(), glyph.length};
  }
  void AppendGlyph(std::string& utf8, std::uint8_t byte) const { utf8.append(Utf8Glyph(byte)); }
  // The byte a typed character stands for; none when code page 866 lacks it.
  std::optional<std::uint8_t> Typed(char32_t codepoint) const;

 private:
  explicit Cp866(const std::array<char32_t, 256>& glyphs);

  struct Utf8Bytes {
    std::array<char, 4> bytes{};
    std::uint8_t length = 0;
  };

  std::array<char32_t, 256> glyphs_{};
  std::array<Utf8Bytes, 256> utf8_{};
  std::array<std::pair<char32_t, std::uint8_t>, 256 - 0x21> typed_{};  // sorted by codepoint
};

}  // namespace stentor
