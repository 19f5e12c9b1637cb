#include <gtest/gtest.h>
#include <wchar.h>

#include <clocale>
#include <string>

#include "platform/terminal/cp866.h"
#include "platform/terminal/utf8.h"

namespace stentor {
namespace {

class Cp866Test : public ::testing::Test {
 protected:
  const Cp866 cp866_ = Cp866::Load();
};

TEST_F(Cp866Test, ScreenBytesShowTheirCharacters) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  constexpr Case kCases[] = {
      {0x00, U' '},
      {0x01, U'☺'},
      {0x03, U'♥'},
      {0x0D, U'♪'},
      {0x10, U'►'},
      {0x1A, U'→'},
      {0x1F, U'▼'},
      {0x20, U' '},
      {0x41, U'A'},
      {0x7E, U'~'},
      {0x7F, U'⌂'},
      {0x80, U'А'},
      {0x9F, U'Я'},
      {0xA0, U'а'},
      {0xAF, U'п'},
      {0xE0, U'р'},
      {0xEF, U'я'},
      {0xF0, U'Ё'},
      {0xF1, U'ё'},
      {0xB0, U'░'},
      {0xDB, U'█'},
      {0xFF, U'\u00A0'},
      // The frames and marks the screen layout draws.
      {0xB3, U'│'},
      {0xCD, U'═'},
      {0xD5, U'╒'},
      {0xB8, U'╕'},
      {0xD4, U'╘'},
      {0xBE, U'╛'},
      {0xFE, U'■'},
      {0xC4, U'─'},
      {0xDA, U'┌'},
      {0xC9, U'╔'},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(cp866_.Glyph(c.byte), c.glyph) << "byte " << int{c.byte};
  }
}

TEST_F(Cp866Test, NoByteReachesTheTerminalAsAControlCharacter) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t c = cp866_.Glyph(static_cast<std::uint8_t>(byte));
    EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c <= 0x9F)) << "byte " << byte;
    EXPECT_EQ(::wcwidth(static_cast<wchar_t>(c)), 1) << "byte " << byte << " is one cell wide";
  }
  std::setlocale(LC_CTYPE, "C");
}

TEST_F(Cp866Test, TypedCharactersComeBackAsTheirBytes) {
  for (int byte = 0x20; byte < 256; ++byte) {
    if (byte == 0x7F) continue;
    const auto typed = cp866_.Typed(cp866_.Glyph(static_cast<std::uint8_t>(byte)));
    ASSERT_TRUE(typed.has_value()) << "byte " << byte;
    EXPECT_EQ(*typed, byte);
  }
}

TEST_F(Cp866Test, ControlGlyphsAndForeignCharactersAreNotTyped) {
  // A typed note sign must not be Enter, nor a typed house DEL.
  for (const char32_t c : {U'♪', U'☺', U'⌂', U'€', U'ß', U'\u007F', U'\u0008', U'\uFFFD'}) {
    EXPECT_FALSE(cp866_.Typed(c).has_value()) << static_cast<int>(c);
  }
}

TEST_F(Cp866Test, AppendGlyphWritesUtf8) {
  std::string out;
  cp866_.AppendGlyph(out, 0xCD);
  cp866_.AppendGlyph(out, 0x41);
  cp866_.AppendGlyph(out, 0x8F);
  EXPECT_EQ(out, "═AП");
}

TEST(Utf8Test, ReadsAndRejects) {
  struct Case {
    std::string bytes;
    Utf8Read::Status status;
    char32_t codepoint;
  };
  using S = Utf8Read::Status;
  const Case cases[] = {
      {"a", S::Complete, U'a'},        {"Ж", S::Complete, U'Ж'},
      {"€", S::Complete, U'€'},        {"\xF0\x9F\x98\x80", S::Complete, 0x1F600},
      {"\xE2\x82", S::Incomplete, 0},  {"\xC0\xAF", S::Invalid, 0},  // overlong '/'
      {"\xED\xA0\x80", S::Invalid, 0}, {"\xF4\x90\x80\x80", S::Invalid, 0},
      {"\x80", S::Invalid, 0},         {"\xC3(", S::Invalid, 0},
  };
  for (const Case& c : cases) {
    const auto read =
        ReadUtf8({reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()});
    EXPECT_EQ(read.status, c.status) << c.bytes;
    if (c.status == S::Complete) {
      EXPECT_EQ(read.codepoint, c.codepoint);
      std::string back;
      AppendUtf8(back, read.codepoint);
      EXPECT_EQ(back, c.bytes);
    }
  }
}

}  // namespace
}  // namespace stentor
