#include "config/ini_text.h"

#include <cstdint>
#include <span>

#include "platform/terminal/utf8.h"

namespace stentor {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = 0x1A;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::uint8_t kUnmapped = '?';
constexpr std::uint8_t kFirstMultiByte = 0x80;

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Whether the text is valid UTF-8, and whether it holds a character of more than one byte.
struct Utf8Check {
  bool valid = true;
  bool multiByte = false;
};

Utf8Check CheckUtf8(std::string_view text) {
  Utf8Check check;
  const auto bytes = Bytes(text);
  for (std::size_t at = 0; at < bytes.size();) {
    if (bytes[at] < kFirstMultiByte) {
      ++at;
      continue;
    }
    const Utf8Read read = ReadUtf8(bytes.subspan(at));
    if (read.status != Utf8Read::Status::Complete) return {false, false};
    check.multiByte = true;
    at += read.length;
  }
  return check;
}

// One line of valid UTF-8 in code page 866, its characters past 255 dropped.
CountedString ToCp866(std::string_view line, const Cp866& cp866, int& unmapped) {
  CountedString out;
  const auto bytes = Bytes(line);
  for (std::size_t at = 0; at < bytes.size();) {
    if (bytes[at] < kFirstMultiByte) {
      out.AppendByte(bytes[at++]);
      continue;
    }
    const Utf8Read read = ReadUtf8(bytes.subspan(at));
    at += read.length;
    const auto byte = cp866.Typed(read.codepoint);
    if (!byte) ++unmapped;
    out.AppendByte(byte.value_or(kUnmapped));
  }
  return out;
}

// The text of each line, split at the line end: CR (an LF right after it belongs to it), or
// LF alone.
std::vector<std::string_view> SplitLines(std::string_view text, bool lfLineEnds) {
  std::vector<std::string_view> lines;
  const char end = lfLineEnds ? kLf : kCr;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t stop = std::min(text.find(end, at), text.size());
    lines.push_back(text.substr(at, stop - at));
    at = stop + 1;
    if (!lfLineEnds && stop < text.size() && at < text.size() && text[at] == kLf) ++at;
  }
  return lines;
}

}  // namespace

IniText SplitIniText(std::string_view bytes, const Cp866& cp866) {
  IniText result;
  IniTextNotes& notes = result.notes;
  std::string_view text = bytes.substr(0, bytes.find(kCtrlZ));
  notes.lfLineEnds =
      text.find(kCr) == std::string_view::npos && text.find(kLf) != std::string_view::npos;
  const bool mark = text.starts_with(kByteOrderMark);
  const Utf8Check check = CheckUtf8(mark ? text.substr(kByteOrderMark.size()) : text);
  if (check.valid && (mark || check.multiByte)) {
    notes.utf8 = true;
    notes.byteOrderMark = mark;
    if (mark) text.remove_prefix(kByteOrderMark.size());
  }
  for (const std::string_view line : SplitLines(text, notes.lfLineEnds)) {
    result.lines.push_back(notes.utf8 ? ToCp866(line, cp866, notes.unmapped) : CountedString(line));
  }
  return result;
}

std::vector<std::string> IniNoticeLines(const IniTextNotes& notes, std::string_view fileName,
                                        std::size_t limitBytes) {
  const std::string name(fileName);
  std::vector<std::string> lines;
  if (notes.lfLineEnds) lines.push_back(name + " has Linux line ends (LF): read line by line.");
  if (notes.utf8) {
    lines.push_back(name + " is UTF-8" + (notes.byteOrderMark ? " (with a byte-order mark)" : "") +
                    ": read as code page 866.");
  }
  if (notes.unmapped > 0) {
    lines.push_back(std::to_string(notes.unmapped) +
                    " of its characters have no code page 866 form and read as '?'.");
  }
  if (notes.cut) {
    lines.push_back(name + " is larger than " + std::to_string(limitBytes / (1024 * 1024)) +
                    " MB: only its start was read.");
  }
  return lines;
}

}  // namespace stentor
