#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace stentor::e2e {

// A fresh directory under the system's temporary directory for one run of the program
// (its working directory: stentor.INI in, RTTYLOG.txt out), removed with its files at the end.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "stentor-e2e");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Writes the bytes as they are (no line-end conversion); throws when it cannot.
  void Write(std::string_view name, std::string_view bytes) const;
  // The configuration file the program reads: "stentor.INI".
  void WriteIni(std::string_view bytes) const { Write(kIniName, bytes); }
  // Copies a file in under the given name; throws when it cannot.
  void CopyIn(const std::filesystem::path& source, std::string_view name) const;
  // The file's bytes, or nothing when it does not exist or cannot be read.
  std::optional<std::string> Read(std::string_view name) const;

  static constexpr std::string_view kIniName = "stentor.INI";

 private:
  std::filesystem::path path_;
};

}  // namespace stentor::e2e
