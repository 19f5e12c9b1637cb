#pragma once

#include <cstdint>
#include <string_view>

#include "config/ini_lines.h"
#include "platform/counted_string.h"
#include "platform/dos.h"

namespace stentor {

// A read-only reader of a sectioned configuration file. Open reads the whole file into
// memory; every lookup then scans the stored lines from the top.
//
// Format: a line ends at CR (an LF after the CR belongs to the line end, a lone LF is an
// ordinary byte); "[name]" lines head sections; "key=value" lines belong to the section above
// them; lines that are blank or start with ';' (spaces aside) are comments. Only spaces are
// trimmed, never tabs. Names match case-insensitively for a to z only. The first section of
// a name and the first line of a key win; lines before the first header are never found.
class IniFile {
 public:
  // dos serves the file, its I/O checks and the report of a failed allocation.
  explicit IniFile(Dos& dos) : lines_(dos) {}

  // Loads the file (a bare name is looked up in the current directory as DOS would). On
  // failure nothing changes and the pending I/O code is cleared; the caller decides.
  bool Open(std::string_view fileName);

  // The value of the key exactly as written after its first '=', or empty when the section
  // or the key is not found.
  CountedString ReadString(const CountedString& section, const CountedString& key) const;
  // The value as a number (see ParseReal), or fallback when missing or not a number.
  double ReadReal(const CountedString& section, const CountedString& key, double fallback) const;
  // ReadReal rounded to the nearest integer, halves away from zero; fallback when the
  // rounded number does not fit 32 bits.
  std::int32_t ReadInteger(const CountedString& section, const CountedString& key,
                           std::int32_t fallback) const;

  // The line number of the first header of the section at or after firstLine, 0 for none.
  std::int32_t FindSection(const CountedString& section, std::int32_t firstLine) const;
  // The line number of the key's line in the first such section, 0 for none.
  std::int32_t FindKey(const CountedString& section, const CountedString& key) const;

  // What lies before the first '=' of the line, untrimmed; empty without '='.
  static CountedString KeyPart(const CountedString& line);
  // What follows the first '=' of the line, untrimmed; empty without '='.
  static CountedString ValuePart(const CountedString& line);
  static bool IsCommentOrBlank(const CountedString& line);
  // Trimmed, the line starts with '[' and ends with ']' ("[]" is a header, "[" is not).
  static bool IsSectionHeader(const CountedString& line);

  // The name of the last file opened, empty until then.
  const CountedString& FileName() const { return fileName_; }
  bool Opened() const { return opened_; }
  IniLines& Lines() { return lines_; }
  const IniLines& Lines() const { return lines_; }

 private:
  CountedString fileName_;
  bool opened_ = false;
  IniLines lines_;
};

}  // namespace stentor
