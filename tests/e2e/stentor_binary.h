#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "pty_session.h"

namespace stentor::e2e {

// The program under test and the ready configuration, as the build names them.
inline const std::filesystem::path kStentorBinary = STENTOR_BINARY;
inline const std::filesystem::path kExampleIni = STENTOR_EXAMPLE_INI;
// The ready ser2net configuration of a remote station, beside the ready stentor.INI.
inline const std::filesystem::path kExampleSer2net = kExampleIni.parent_path() / "ser2net.yaml";

// Options that run the program in dir (its stentor.INI there) on an 80 x 25 xterm.
inline PtyOptions StentorOptions(const std::filesystem::path& dir,
                                 std::vector<std::string> args = {}) {
  PtyOptions options;
  options.binary = kStentorBinary.string();
  options.args = std::move(args);
  options.workingDir = dir;
  return options;
}

}  // namespace stentor::e2e
