#include "config/ini_file.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "config/real_number.h"
#include "config/text_functions.h"

namespace stentor {
namespace {

constexpr char kEquals = '=';
constexpr char kComment = ';';
constexpr char kOpenBracket = '[';
constexpr char kCloseBracket = ']';

// Whether the text, upper-cased (a to z) and trimmed of spaces, is the wanted name. The
// lookups compare every line this way; done on views, a line of another length costs
// nothing.
bool IsName(std::string_view text, std::string_view wanted) {
  const std::string_view trimmed = TrimSpacesView(text);
  if (trimmed.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    if (UpperAsciiChar(trimmed[i]) != wanted[i]) return false;
  }
  return true;
}

std::string_view KeyView(std::string_view line) {
  const std::size_t at = line.find(kEquals);
  return at == std::string_view::npos ? std::string_view() : line.substr(0, at);
}

std::string_view ValueView(std::string_view line) {
  const std::size_t at = line.find(kEquals);
  return at == std::string_view::npos ? std::string_view() : line.substr(at + 1);
}

bool IsCommentOrBlankView(std::string_view line) {
  const std::string_view trimmed = TrimSpacesView(line);
  return trimmed.empty() || trimmed.front() == kComment;
}

bool IsSectionHeaderView(std::string_view line) {
  const std::string_view trimmed = TrimSpacesView(line);
  return !trimmed.empty() && trimmed.front() == kOpenBracket && trimmed.back() == kCloseBracket;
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
    if (IsName(lines_.LineView(line), wanted.View())) return line;
  }
  return 0;
}

std::int32_t IniFile::FindKey(const CountedString& section, const CountedString& key) const {
  const CountedString wanted = TrimSpaces(UpperAscii(key));
  const std::int32_t header = FindSection(section, 1);
  if (header == 0) return 0;
  for (std::int32_t number = header + 1; number <= lines_.Count(); ++number) {
    const std::string_view line = lines_.LineView(number);
    if (IsCommentOrBlankView(line)) continue;
    if (IsSectionHeaderView(line)) return 0;
    if (IsName(KeyView(line), wanted.View())) return number;
  }
  return 0;
}

CountedString IniFile::KeyPart(const CountedString& line) {
  return KeyView(line.View());
}

CountedString IniFile::ValuePart(const CountedString& line) {
  return ValueView(line.View());
}

bool IniFile::IsCommentOrBlank(const CountedString& line) {
  return IsCommentOrBlankView(line.View());
}

bool IniFile::IsSectionHeader(const CountedString& line) {
  return IsSectionHeaderView(line.View());
}

}  // namespace stentor
