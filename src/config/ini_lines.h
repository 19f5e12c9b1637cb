#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "config/ini_text.h"
#include "platform/counted_string.h"
#include "platform/dos.h"

namespace stentor {

// The stored lines of a configuration file: up to 8192 lines in 1-based slots. A slot holds a
// heap copy of exactly its line's length, or nothing for an empty line; slots above Count()
// hold nothing.
class IniLines {
 public:
  static constexpr int kCapacity = 8192;
  // The most of a file that is read: far more than 8192 lines of 255 characters take, and a
  // bound for a file that never ends.
  static constexpr std::size_t kLimitBytes = 8 * 1024 * 1024;

  // dos serves the file and I/O checks of LoadLines and the report of a failed allocation.
  explicit IniLines(Dos& dos);
  ~IniLines();
  IniLines(const IniLines&) = delete;
  IniLines& operator=(const IniLines&) = delete;

  int Count() const { return count_; }

  // Reads the named text file line by line into the slots, replacing what they held (the line
  // rules of SplitIniText). Only a regular file is read, at most kLimitBytes of it. A file
  // that cannot be opened gives false and leaves the lines as they were. A read error once
  // the file is open ends the program with the run-time error report.
  bool LoadLines(std::string_view fileName);
  // What the last LoadLines noticed about the file (line ends, encoding, its size).
  const IniTextNotes& Notes() const { return notes_; }
  void ClearLines();
  // Stores the text as a new last line; dropped when 8192 lines are stored already.
  void AddLine(const CountedString& text);
  // The stored text; empty for an empty line or a number out of range.
  CountedString GetLine(int lineNumber) const;
  // The same text as a view of the stored bytes, valid until the line changes.
  std::string_view LineView(int lineNumber) const;
  // Replaces the stored text; nothing happens for a number out of range.
  void SetLine(int lineNumber, const CountedString& text);
  // Releases the stored text, leaving the slot holding nothing.
  void FreeLine(int lineNumber);
  // True for a line number of 0 or less or above Count().
  bool IsOutOfRange(int lineNumber) const;

  // Whether the slot holds a stored copy (false for empty lines and above Count()).
  bool HoldsCopy(int lineNumber) const;

 private:
  // A stored line: its length byte, then exactly that many bytes.
  using StoredLine = std::unique_ptr<std::uint8_t[]>;

  StoredLine& Slot(int lineNumber) { return slots_[static_cast<std::size_t>(lineNumber - 1)]; }
  const StoredLine& Slot(int lineNumber) const {
    return slots_[static_cast<std::size_t>(lineNumber - 1)];
  }

  const Cp866& Glyphs();

  Dos& dos_;
  std::unique_ptr<Cp866> cp866_;
  IniTextNotes notes_;
  std::int16_t count_ = 0;
  std::unique_ptr<StoredLine[]> slots_;
};

}  // namespace stentor
