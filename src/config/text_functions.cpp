#include "config/text_functions.h"

#include <string_view>

namespace stentor {
namespace {

constexpr char kSpace = ' ';
constexpr char kCaseOffset = 'a' - 'A';

}  // namespace

CountedString UpperAscii(const CountedString& text) {
  CountedString upper;
  for (const char c : text.View()) {
    upper.AppendByte(static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - kCaseOffset : c));
  }
  return upper;
}

CountedString TrimLeftSpaces(const CountedString& text) {
  const std::string_view view = text.View();
  const std::size_t first = view.find_first_not_of(kSpace);
  return first == std::string_view::npos ? CountedString() : CountedString(view.substr(first));
}

CountedString TrimRightSpaces(const CountedString& text) {
  const std::string_view view = text.View();
  const std::size_t last = view.find_last_not_of(kSpace);
  return last == std::string_view::npos ? CountedString() : CountedString(view.substr(0, last + 1));
}

CountedString TrimSpaces(const CountedString& text) {
  return TrimLeftSpaces(TrimRightSpaces(text));
}

}  // namespace stentor
