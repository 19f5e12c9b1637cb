#include "modem_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "audio_module/audio_module.h"
#include "modem/modem_wiring.h"

namespace stentor {
namespace {

// A port whose line cannot be had: what a missing device shows.
class MissingLine final : public Line {
 public:
  MissingLine(std::string note, std::string problem)
      : note_(std::move(note)), problem_(std::move(problem)) {}
  bool Usable() override { return false; }
  bool Open(const LineSettings&, ModemWires) override { return false; }
  void Close() override {}
  bool IsOpen() const override { return false; }
  void Configure(const LineSettings&) override {}
  void SetWires(ModemWires) override {}
  void CatchUp(Micros) override {}
  void Send(std::uint8_t) override {}
  std::optional<std::uint8_t> Receive() override { return std::nullopt; }
  bool InputPending() const override { return false; }
  bool Untimed() const override { return false; }
  std::string StatusNote() const override { return note_; }
  std::string Problem() const override { return problem_; }

 private:
  std::string note_;
  std::string problem_;
};

std::vector<std::filesystem::path> ModuleCandidates() {
  if (const char* named = std::getenv("STENTOR_AUDIO_MODULE"); named != nullptr && *named != 0) {
    return {named};
  }
  std::error_code error;
  const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path dir = binary.parent_path();
  return {dir / kModemModuleFile, dir.parent_path() / "lib" / "stentor" / kModemModuleFile};
}

struct Module {
  void* handle = nullptr;
  std::string why;  // when there is no handle
};

// The module, opened once and kept open for the program's life (its lines' code is in it).
const Module& OpenModule() {
  static const Module opened = [] {
    Module found;
    for (const std::filesystem::path& file : ModuleCandidates()) {
      found.handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (found.handle != nullptr) return found;
      found.why = dlerror();
    }
    if (found.why.empty()) found.why = std::string(kModemModuleFile) + " not found";
    return found;
  }();
  return opened;
}

// An entry point of the module; nullptr with the reason in *why.
void* Entry(const char* name, std::string* why) {
  const Module& module = OpenModule();
  if (module.handle == nullptr) {
    *why = module.why;
    return nullptr;
  }
  void* entry = dlsym(module.handle, name);
  if (entry == nullptr) *why = std::string(kModemModuleFile) + " has no " + name;
  return entry;
}

}  // namespace

std::unique_ptr<Line> LoadModemLine(std::string_view wiring, const ModemSettings& settings,
                                    std::string* error) {
  if (!IsModemWiring(wiring)) return nullptr;
  std::string why;
  const auto entry = reinterpret_cast<MakeModemLineEntry>(Entry(kMakeModemLineEntry, &why));
  if (entry == nullptr) {
    const std::string problem =
        std::string(wiring) + ": the sound-card modem's library cannot be loaded (" + why + ")";
    if (error != nullptr) *error = problem;
    return std::make_unique<MissingLine>("absent", problem);
  }
  return std::unique_ptr<Line>(entry(wiring, settings, error));
}

bool ModuleDecodeRecording(const DecodeOptions& options, const std::filesystem::path& directory,
                           const std::function<void(std::string_view)>& text,
                           std::string* problem) {
  std::string why;
  const auto entry = reinterpret_cast<DecodeRecordingEntry>(Entry(kDecodeRecordingEntry, &why));
  if (entry == nullptr) {
    *problem = "the sound-card modem's library cannot be loaded (" + why + ")";
    return false;
  }
  return entry(options, directory, text, problem);
}

}  // namespace stentor
