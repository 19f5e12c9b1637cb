#include "platform/terminal/cp866.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/terminal/utf8.h"

namespace stentor {
namespace {

// The PC character ROM's pictures for the control bytes 0x00 to 0x1F.
constexpr std::array<char32_t, 0x20> kControlGlyphs = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};
constexpr char32_t kDeleteGlyph = U'⌂';
constexpr std::uint8_t kDelete = 0x7F;
constexpr char32_t kReplacement = 0xFFFD;

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// One byte through iconv; kReplacement when it will not convert.
char32_t Convert(iconv_t cd, std::uint8_t byte) {
  char in = static_cast<char>(byte);
  std::array<char, 8> out{};
  char* inPtr = &in;
  char* outPtr = out.data();
  std::size_t inLeft = 1;
  std::size_t outLeft = out.size();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
    return kReplacement;
  }
  const auto length = static_cast<std::size_t>(outPtr - out.data());
  const auto decoded = ReadUtf8({reinterpret_cast<const std::uint8_t*>(out.data()), length});
  if (decoded.status != Utf8Read::Status::Complete || decoded.length != length) return kReplacement;
  return decoded.codepoint;
}

}  // namespace

Cp866 Cp866::Load() {
  iconv_t cd = iconv_open("UTF-8", "CP866");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error(std::string("iconv cannot convert CP866 to UTF-8: ") +
                             std::strerror(errno));
  }
  std::array<char32_t, 256> glyphs{};
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t c = Convert(cd, static_cast<std::uint8_t>(byte));
    glyphs[static_cast<std::size_t>(byte)] = IsControl(c) ? kReplacement : c;
  }
  iconv_close(cd);
  std::copy(kControlGlyphs.begin(), kControlGlyphs.end(), glyphs.begin());
  glyphs[kDelete] = kDeleteGlyph;
  return Cp866(glyphs);
}

Cp866::Cp866(const std::array<char32_t, 256>& glyphs) : glyphs_(glyphs) {
  std::size_t n = 0;
  for (int byte = 0x20; byte < 256; ++byte) {
    if (byte == kDelete) continue;
    typed_[n++] = {glyphs_[static_cast<std::size_t>(byte)], static_cast<std::uint8_t>(byte)};
  }
  std::sort(typed_.begin(), typed_.end());
  std::string utf8;
  for (std::size_t byte = 0; byte < glyphs_.size(); ++byte) {
    utf8.clear();
    AppendUtf8(utf8, glyphs_[byte]);
    Utf8Bytes& glyph = utf8_[byte];
    glyph.length = static_cast<std::uint8_t>(std::min(utf8.size(), glyph.bytes.size()));
    std::copy_n(utf8.begin(), glyph.length, glyph.bytes.begin());
  }
}

std::optional<std::uint8_t> Cp866::Typed(char32_t codepoint) const {
  if (codepoint == kReplacement) return std::nullopt;
  const auto it = std::lower_bound(typed_.begin(), typed_.end(),
                                   std::pair<char32_t, std::uint8_t>{codepoint, 0});
  if (it == typed_.end() || it->first != codepoint) return std::nullopt;
  return it->second;
}

}  // namespace stentor
