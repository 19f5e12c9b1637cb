#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace stentor::e2e {

// A configuration file's bytes with some keys set otherwise: for each key named, the first
// line that starts with "key=" gets the value given (DOS line ends kept). Throws
// std::invalid_argument for a key with no such line. The usual change wires COM1 to a test's
// line in the ready configuration of examples/:
//   WithValues(ReadBytes(kExampleIni), {{"com1", line.SlavePath()}})
std::string WithValues(std::string ini, const std::map<std::string, std::string>& values);

// A file's bytes; throws std::runtime_error when it cannot be read.
std::string ReadBytes(const std::filesystem::path& file);

}  // namespace stentor::e2e
