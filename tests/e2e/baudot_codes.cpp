#include "baudot_codes.h"

#include <array>
#include <stdexcept>

#include "terminal_screen.h"

namespace stentor::e2e::baudot {
namespace {

constexpr char32_t kNone = 0;
constexpr std::uint8_t kFirstCode = 1;
constexpr std::uint8_t kLastCode = 30;

// Codes 1 to 30, in code order.
using Table = std::array<char32_t, 30>;
// clang-format off
constexpr Table kLatin{
    U'E', U'\n', U'A', U' ', U'S', U'I', U'U', U'\r', U'D', U'R',
    U'J', U'N',  U'F', U'C', U'K', U'T', U'Z', U'L',  U'W', U'H',
    U'Y', U'P',  U'Q', U'O', U'B', U'G', kNone, U'M', U'X', U'V'};
constexpr Table kCyrillic{
    U'Е', U'\n', U'А', U' ', U'С', U'И', U'У', U'\r', U'Д', U'Р',
    U'Й', U'Н',  U'Ф', U'Ц', U'К', U'Т', U'З', U'Л',  U'В', U'Х',
    U'Ы', U'П',  U'Я', U'О', U'Б', U'Г', kNone, U'М', U'Ь', U'Ж'};
constexpr Table kFigures{
    U'3', U'\n', U'-', U' ', U'\'', U'8', U'7', U'\r', kNone, U'4',
    U'Ю', U',',  U'Э', U':', U'(',  U'5', U'+', U')',  U'2',  U'Щ',
    U'6', U'0',  U'1', U'9', U'?',  U'Ш', kNone, U'.', U'/',  U'='};
// clang-format on

const Table& TableOf(std::uint8_t shift) {
  if (shift == kFigs) return kFigures;
  if (shift == kRus) return kCyrillic;
  return kLatin;
}

bool Bare(char32_t character) {
  return character == U' ' || character == U'\r' || character == U'\n';
}

// One code point of UTF-8 from the front of text; throws on a malformed sequence.
char32_t TakeCodePoint(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text.front());
  const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
  if (static_cast<std::size_t>(length) > text.size() || (length == 4 && (lead >> 3) != 0x1E))
    throw std::invalid_argument("malformed UTF-8");
  char32_t value = length == 1 ? lead : lead & (0x3F >> (length - 1));
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    if ((next >> 6) != 0x2) throw std::invalid_argument("malformed UTF-8");
    value = value << 6 | (next & 0x3F);
  }
  text.remove_prefix(static_cast<std::size_t>(length));
  return value;
}

}  // namespace

std::optional<char32_t> Character(std::uint8_t shift, std::uint8_t code) {
  if (code < kFirstCode || code > kLastCode) return std::nullopt;
  const char32_t character = TableOf(shift)[code - kFirstCode];
  if (character == kNone) return std::nullopt;
  return character;
}

std::optional<Place> Find(char32_t character) {
  for (std::uint8_t code = kFirstCode; code <= kLastCode; ++code) {
    for (const std::uint8_t shift : {kLtrs, kFigs, kRus}) {
      if (Character(shift, code) == character) return Place{shift, code};
    }
  }
  return std::nullopt;
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string decoded;
  while (!text.empty()) decoded.push_back(TakeCodePoint(text));
  return decoded;
}

std::optional<std::string> Cp866(std::u32string_view text) {
  constexpr char32_t kCapitalA = U'А';
  constexpr char32_t kCapitalYa = U'Я';
  constexpr char32_t kCapitalYo = U'Ё';
  constexpr unsigned char kCp866CapitalA = 0x80;
  constexpr unsigned char kCp866CapitalYo = 0xF0;
  std::string bytes;
  for (const char32_t character : text) {
    if (character < 0x80) {
      bytes.push_back(static_cast<char>(character));
    } else if (character >= kCapitalA && character <= kCapitalYa) {
      bytes.push_back(static_cast<char>(kCp866CapitalA + (character - kCapitalA)));
    } else if (character == kCapitalYo) {
      bytes.push_back(static_cast<char>(kCp866CapitalYo));
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

std::string Cp866ToUtf8(std::string_view bytes) {
  constexpr unsigned char kCp866CapitalA = 0x80;
  constexpr unsigned char kCp866CapitalYa = 0x9F;
  std::string text;
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x80) {
      text.push_back(byte);
    } else if (value <= kCp866CapitalYa) {
      text += Utf8(U'А' + (value - kCp866CapitalA));
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      text += std::string("\\x") + kHex[value >> 4] + kHex[value & 0xF];
    }
  }
  return text;
}

void Sender::Sent(std::string_view bytes) {
  for (const char byte : bytes) {
    const auto code = static_cast<std::uint8_t>(byte);
    if (code == kLtrs || code == kFigs || code == kRus) shift_ = code;
  }
}

void Sender::Put(std::string& bytes, const Place& place) {
  if (place.shift != shift_) {
    shift_ = place.shift;
    bytes.push_back(static_cast<char>(shift_));
  }
  bytes.push_back(static_cast<char>(place.code));
}

std::string Sender::AsProgram(std::u32string_view text) {
  std::string bytes;
  for (const char32_t character : text) {
    if (const auto place = Find(character)) Put(bytes, *place);
  }
  return bytes;
}

std::string Sender::AsFarStation(std::u32string_view text) {
  std::string bytes;
  for (const char32_t character : text) {
    const auto place = Find(character);
    if (!place) throw std::invalid_argument("a character of no Baudot table");
    if (Bare(character)) {
      bytes.push_back(static_cast<char>(place->code));
    } else {
      Put(bytes, *place);
    }
  }
  return bytes;
}

}  // namespace stentor::e2e::baudot
