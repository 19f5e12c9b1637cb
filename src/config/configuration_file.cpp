#include "config/configuration_file.h"

#include "config/key_bindings.h"
#include "config/load_configuration.h"
#include "config/section_keys.h"

namespace stentor {

ConfigurationFile::ConfigurationFile(Dos& dos) : ini_(dos) {
  try {
    read_ = ini_.Open(kConfigurationFileName);
  } catch (const ProgramEnd& end) {
    readError_ = end;
  }
}

std::vector<std::string> ConfigurationFile::Notices() const {
  if (!read_) return {};
  std::vector<std::string> lines =
      IniNoticeLines(ini_.Lines().Notes(), kConfigurationFileName, IniLines::kLimitBytes);
  for (std::string& problem : UnknownKeys(ini_)) lines.push_back(std::move(problem));
  for (std::string& problem : ReadKeyBindings(ini_).problems) lines.push_back(std::move(problem));
  return lines;
}

}  // namespace stentor
