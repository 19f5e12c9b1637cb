#include "config/real_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace stentor {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The parts of a number as written; the text is valid when Parse has used it all up.
struct RealParts {
  bool negative = false;
  std::string_view whole;     // digits before the point
  std::string_view fraction;  // digits after it
  bool exponentNegative = false;
  std::string_view exponent;  // digits of the exponent, empty for none
};

std::string_view TakeDigits(std::string_view& rest) {
  std::size_t n = 0;
  while (n < rest.size() && IsDigit(rest[n])) ++n;
  const std::string_view digits = rest.substr(0, n);
  rest.remove_prefix(n);
  return digits;
}

bool TakeChar(std::string_view& rest, char a, char b) {
  if (rest.empty() || (rest.front() != a && rest.front() != b)) return false;
  rest.remove_prefix(1);
  return true;
}

// A sign at the front: true for '-'; a '+' or nothing gives false.
bool TakeSign(std::string_view& rest) {
  if (TakeChar(rest, '-', '-')) return true;
  TakeChar(rest, '+', '+');
  return false;
}

std::optional<RealParts> Parse(std::string_view rest) {
  RealParts parts;
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  parts.negative = TakeSign(rest);
  parts.whole = TakeDigits(rest);
  const bool point = TakeChar(rest, '.', '.');
  if (parts.whole.empty() && !point) return std::nullopt;
  if (point) parts.fraction = TakeDigits(rest);
  if (TakeChar(rest, 'E', 'e')) {
    parts.exponentNegative = TakeSign(rest);
    parts.exponent = TakeDigits(rest);
    if (parts.exponent.empty()) return std::nullopt;
  }
  if (!rest.empty()) return std::nullopt;
  return parts;
}

// The decimal exponent of the first non-zero digit plus one, saturated; only its sign and
// size matter, to tell overflow from underflow.
long Magnitude(const RealParts& parts) {
  constexpr long kLimit = 1'000'000;
  long exponent = 0;
  for (const char c : parts.exponent) exponent = std::min(kLimit, exponent * 10 + (c - '0'));
  if (parts.exponentNegative) exponent = -exponent;
  const std::string digits = std::string(parts.whole) + std::string(parts.fraction);
  const std::size_t first = digits.find_first_not_of('0');
  const long position = static_cast<long>(parts.whole.size()) - static_cast<long>(first);
  return exponent + position;
}

}  // namespace

std::optional<double> ParseReal(std::string_view text) {
  const std::optional<RealParts> parts = Parse(text);
  if (!parts) return std::nullopt;
  // A form from_chars reads in any locale: digits, a point, digits, an exponent.
  std::string normal(parts->whole.empty() ? "0" : parts->whole);
  normal += '.';
  normal += parts->fraction.empty() ? "0" : parts->fraction;
  if (!parts->exponent.empty()) {
    normal += parts->exponentNegative ? "e-" : "e";
    normal += parts->exponent;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  if (error == std::errc::result_out_of_range) {
    value = Magnitude(*parts) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc() || end != normal.data() + normal.size()) {
    return std::nullopt;
  }
  return parts->negative ? -value : value;
}

}  // namespace stentor
