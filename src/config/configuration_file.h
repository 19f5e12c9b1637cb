#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/ini_file.h"
#include "platform/dos.h"

namespace stentor {

// The configuration file, read once: the ports' wiring, the notices about the file and
// LoadConfiguration all take it from this one read.
class ConfigurationFile {
 public:
  // Reads "stentor.INI" from dos's current directory. A read error once the file is open is
  // kept as the run-time error it is, for LoadConfiguration to report at its place in
  // start-up; nothing here ends the program.
  explicit ConfigurationFile(Dos& dos);
  ConfigurationFile(const ConfigurationFile&) = delete;
  ConfigurationFile& operator=(const ConfigurationFile&) = delete;

  // The file was opened and read.
  bool Read() const { return read_; }
  // The run-time error that a failed read ended in, if one did.
  const std::optional<ProgramEnd>& ReadError() const { return readError_; }
  // The stored lines (none unless Read()).
  const IniFile& Ini() const { return ini_; }
  // What the reader noticed about the file, as sentences for the user; none when nothing.
  std::vector<std::string> Notices() const;

 private:
  IniFile ini_;
  bool read_ = false;
  std::optional<ProgramEnd> readError_;
};

}  // namespace stentor
