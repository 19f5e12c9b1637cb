#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/ini_file.h"

namespace stentor {

// A key line of a section: its key as the lookups compare it (trimmed of spaces, a to z in
// lower case), and the line as written.
struct SectionLine {
  std::string key;
  std::string text;
  bool hasEquals = false;
};

// The key lines of the first section of the name, in the order of the file.
std::vector<SectionLine> SectionKeys(const IniFile& ini, std::string_view section);

// A sentence for each key in the sections "text", "personal" and "comport" that the program
// does not read (a misspelt key is missing), naming the section and the key.
std::vector<std::string> UnknownKeys(const IniFile& ini);

}  // namespace stentor
