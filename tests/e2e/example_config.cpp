#include "example_config.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace stentor::e2e {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Sets the value of the first line that starts with "key="; false when there is none.
bool SetValue(std::string& ini, const std::string& key, const std::string& value) {
  const std::string start = key + "=";
  for (std::size_t at = 0; at < ini.size();) {
    const std::size_t end = ini.find(kLineEnd, at);
    const std::size_t lineEnd = end == std::string::npos ? ini.size() : end;
    if (ini.compare(at, start.size(), start) == 0) {
      ini.replace(at + start.size(), lineEnd - at - start.size(), value);
      return true;
    }
    at = lineEnd + kLineEnd.size();
  }
  return false;
}

}  // namespace

std::string WithValues(std::string ini, const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values) {
    if (!SetValue(ini, key, value)) throw std::invalid_argument("no line " + key + "= to set");
  }
  return ini;
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace stentor::e2e
