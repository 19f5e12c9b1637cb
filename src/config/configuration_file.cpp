#include "config/configuration_file.h"

#include "config/load_configuration.h"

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
  return IniNoticeLines(ini_.Lines().Notes(), kConfigurationFileName, IniLines::kLimitBytes);
}

}  // namespace stentor
