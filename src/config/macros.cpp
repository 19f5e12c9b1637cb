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
    {"@RST", &ExchangeValues::Rst},
    {"@NR", &ExchangeValues::Nr},
    {"@UTC", &ExchangeValues::Utc},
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

void Replace(std::string& text, std::string_view placeholder, std::string_view value) {
  std::vector<bool> inserted(text.size(), false);
  for (std::size_t at = FindFresh(text, inserted, placeholder); at != std::string::npos;
       at = FindFresh(text, inserted, placeholder)) {
    text.replace(at, placeholder.size(), value);
    inserted.erase(inserted.begin() + static_cast<std::ptrdiff_t>(at),
                   inserted.begin() + static_cast<std::ptrdiff_t>(at + placeholder.size()));
    inserted.insert(inserted.begin() + static_cast<std::ptrdiff_t>(at), value.size(), true);
    if (text.size() > CountedString::kCapacity) {
      text.resize(CountedString::kCapacity);
      inserted.resize(CountedString::kCapacity);
    }
  }
}

}  // namespace

CountedString ExpandPlaceholders(const MacroValues& values, const CountedString& text,
                                 const ExchangeValues& exchange) {
  std::string expanded = text.Str();
  for (const Placeholder& p : kPlaceholders) Replace(expanded, p.text, (values.*p.value).View());
  for (const ExchangePlaceholder& p : kExchangePlaceholders) {
    Replace(expanded, p.text, exchange.*p.value);
  }
  return CountedString(expanded);
}

void SendMacro(CountedString& txBuffer, const MacroValues& values, Console& console, Dos& dos,
               const CountedString& macro, const ExchangeValues& exchange) {
  txBuffer.Append(macro);
  txBuffer.AppendByte(0x0D);
  txBuffer = ExpandPlaceholders(values, txBuffer, exchange);
  console.ClearTextArea();
  console.ConsolePut(txBuffer);
  console.ConsoleNewLine();
  dos.IoCheck("SendMacro");
}

}  // namespace stentor
