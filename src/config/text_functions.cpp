#include "config/text_functions.h"

#include <array>

namespace stentor {
namespace {

constexpr char kSpace = ' ';

}  // namespace

CountedString UpperAscii(const CountedString& text) {
  std::array<char, CountedString::kCapacity> upper{};
  const std::string_view view = text.View();
  for (std::size_t i = 0; i < view.size(); ++i) upper[i] = UpperAsciiChar(view[i]);
  return CountedString(std::string_view(upper.data(), view.size()));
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

std::string_view TrimSpacesView(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace stentor
