#include "config/ini_file.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "config/real_number.h"
#include "config/text_functions.h"

namespace stentor {
namespace {

constexpr char kEquals = '=';
constexpr std::uint8_t kComment = ';';
constexpr std::uint8_t kOpenBracket = '[';
constexpr std::uint8_t kCloseBracket = ']';

// The text as names are compared: upper-cased (a to z) and trimmed of spaces.
CountedString Folded(const CountedString& text) {
  return TrimSpaces(UpperAscii(text));
}

}  // namespace

bool IniFile::Open(std::string_view fileName) {
  if (!lines_.LoadLines(fileName)) return false;
  fileName_ = CountedString(fileName);
  opened_ = true;
  return true;
}

CountedString IniFile::ReadString(const CountedString& section, const CountedString& key) const {
  const std::int32_t line = FindKey(section, key);
  return line == 0 ? CountedString() : ValuePart(lines_.GetLine(line));
}

double IniFile::ReadReal(const CountedString& section, const CountedString& key,
                         double fallback) const {
  return ParseReal(ReadString(section, key).View()).value_or(fallback);
}

std::int32_t IniFile::ReadInteger(const CountedString& section, const CountedString& key,
                                  std::int32_t fallback) const {
  const double rounded = std::round(ReadReal(section, key, fallback));  // halves away from 0
  constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  if (!(rounded >= kLowest && rounded <= kHighest)) return fallback;
  return static_cast<std::int32_t>(rounded);
}

std::int32_t IniFile::FindSection(const CountedString& section, std::int32_t firstLine) const {
  CountedString wanted;
  wanted.AppendByte(kOpenBracket);
  wanted.Append(TrimSpaces(section));
  wanted.AppendByte(kCloseBracket);
  wanted = UpperAscii(wanted);
  // Lines below 1 are empty and match no header, so the scan starts at line 1 at the least.
  for (std::int32_t line = std::max(firstLine, 1); line <= lines_.Count(); ++line) {
    if (Folded(lines_.GetLine(line)) == wanted) return line;
  }
  return 0;
}

std::int32_t IniFile::FindKey(const CountedString& section, const CountedString& key) const {
  const CountedString wanted = Folded(key);
  const std::int32_t header = FindSection(section, 1);
  if (header == 0) return 0;
  for (std::int32_t number = header + 1; number <= lines_.Count(); ++number) {
    const CountedString line = lines_.GetLine(number);
    if (IsCommentOrBlank(line)) continue;
    if (IsSectionHeader(line)) return 0;
    if (Folded(KeyPart(line)) == wanted) return number;
  }
  return 0;
}

CountedString IniFile::KeyPart(const CountedString& line) {
  const std::string_view view = line.View();
  const std::size_t at = view.find(kEquals);
  return at == std::string_view::npos ? CountedString() : CountedString(view.substr(0, at));
}

CountedString IniFile::ValuePart(const CountedString& line) {
  const std::string_view view = line.View();
  const std::size_t at = view.find(kEquals);
  return at == std::string_view::npos ? CountedString() : CountedString(view.substr(at + 1));
}

bool IniFile::IsCommentOrBlank(const CountedString& line) {
  const CountedString trimmed = TrimSpaces(line);
  return trimmed.Empty() || trimmed.First() == kComment;
}

bool IniFile::IsSectionHeader(const CountedString& line) {
  const CountedString trimmed = TrimSpaces(line);
  return !trimmed.Empty() && trimmed.First() == kOpenBracket &&
         trimmed.At(trimmed.Length()) == kCloseBracket;
}

}  // namespace stentor
