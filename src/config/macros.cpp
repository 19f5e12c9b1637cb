#include "config/macros.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace stentor {
namespace {

struct Placeholder {
  std::string_view text;
  const CountedString MacroValues::*value;
};

constexpr std::array<Placeholder, 4> kPlaceholders{{
    {"@DXCALL", &MacroValues::DxCall},
    {"@MYCALL", &MacroValues::MyCall},
    {"@MYNAME", &MacroValues::MyName},
    {"@MYQTH", &MacroValues::MyQth},
}};

struct ExchangePlaceholder {
  std::string_view text;
  std::string ExchangeValues::*value;
};

constexpr std::array<ExchangePlaceholder, 3> kExchangePlaceholders{{
    {"@RST", &ExchangeValues::rst},
    {"@NR", &ExchangeValues::nr},
    {"@UTC", &ExchangeValues::utc},
}};

// The first occurrence of the placeholder that does not lie wholly inside text inserted for
// it earlier in this pass; npos when there is none.
std::size_t FindFresh(const std::string& text, const std::vector<bool>& inserted,
                      std::string_view placeholder) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + 1)) {
    for (std::size_t i = at; i < at + placeholder.size(); ++i) {
      if (!inserted[i]) return at;
    }
  }
  return std::string::npos;
}

void Replace(std::string& text, std::string_view placeholder, std::string_view value,
             std::size_t capacity) {
  std::vector<bool> inserted(text.size(), false);
  for (std::size_t at = FindFresh(text, inserted, placeholder); at != std::string::npos;
       at = FindFresh(text, inserted, placeholder)) {
    text.replace(at, placeholder.size(), value);
    inserted.erase(inserted.begin() + static_cast<std::ptrdiff_t>(at),
                   inserted.begin() + static_cast<std::ptrdiff_t>(at + placeholder.size()));
    inserted.insert(inserted.begin() + static_cast<std::ptrdiff_t>(at), value.size(), true);
    if (text.size() > capacity) {
      text.resize(capacity);
      inserted.resize(capacity);
    }
  }
}

std::string Expand(const MacroValues& values, std::string text, const ExchangeValues& exchange,
                   std::size_t capacity) {
  for (const Placeholder& p : kPlaceholders) {
    Replace(text, p.text, (values.*p.value).View(), capacity);
  }
  for (const ExchangePlaceholder& p : kExchangePlaceholders) {
    Replace(text, p.text, exchange.*p.value, capacity);
  }
  return text;
}

}  // namespace

CountedString ExpandPlaceholders(const MacroValues& values, const CountedString& text,
                                 const ExchangeValues& exchange) {
  return CountedString(Expand(values, text.Str(), exchange, CountedString::kCapacity));
}

MacroQueue AppendMacro(const CountedString& txBuffer, const MacroValues& values,
                       const CountedString& macro, const ExchangeValues& exchange) {
  CountedString queue = txBuffer;
  queue.Append(macro);
  queue.AppendByte(0x0D);
  MacroQueue result{ExpandPlaceholders(values, queue, exchange), false};
  const std::string whole = txBuffer.Str() + macro.Str() + "\r";
  result.cut = Expand(values, whole, exchange, std::string::npos).size() > CountedString::kCapacity;
  return result;
}

}  // namespace stentor
