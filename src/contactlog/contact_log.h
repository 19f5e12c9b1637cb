#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "contactlog/contact.h"
#include "contactlog/worked_index.h"

namespace stentor {

// The log of contacts: an ADIF file (.adi), read once at start into the index of calls
// worked before, then appended one record per contact, each kept on disk before Append
// returns. A new (or empty) file gets the ADIF header first. The serial numbers of the
// exchange count on from the configured first number with every contact logged.
class ContactLog {
 public:
  ContactLog(std::filesystem::path file, int firstNumber)
      : file_(std::move(file)), firstNumber_(firstNumber) {}

  // Reads the file into the index. No file is an empty log; false with a reason ("NAME:
  // Permission denied") when it is there but cannot be read.
  bool Load(std::string* problem);
  // Appends the contact; nowUtc dates a new file's header. False with a reason when the
  // record could not be written; the file then holds what it held before.
  bool Append(const Contact& contact, const CivilTime& nowUtc, std::string* problem);

  // The latest contact with the call, or null.
  const WorkedEntry* WorkedBefore(std::string_view call) const { return worked_.Find(call); }
  // The serial number that the next contact logged will carry.
  int NextNumber() const { return firstNumber_ + logged_; }
  const std::filesystem::path& File() const { return file_; }
  const WorkedIndex& Worked() const { return worked_; }

 private:
  std::filesystem::path file_;
  int firstNumber_;
  int logged_ = 0;
  WorkedIndex worked_;
};

}  // namespace stentor
