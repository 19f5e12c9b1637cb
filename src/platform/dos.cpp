#include "platform/dos.h"

#include <system_error>

namespace stentor {
namespace {

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameDosName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

void Dos::RunExitChain() {
  while (exitProc_) {
    ExitHandler handler = std::move(exitProc_);
    exitProc_ = nullptr;
    handler();
  }
}

void Dos::Halt(int code) { throw ProgramEnd{code, {}}; }

void Dos::IoCheck(std::string_view place) {
  if (pendingIo_ != 0) RunError(IoResult(), place);
}

void Dos::RunError(int code, std::string_view place) {
  throw ProgramEnd{code, "Runtime error " + std::to_string(code) + " at " + std::string(place) + "."};
}

std::filesystem::path ResolveDosName(const std::filesystem::path& dir, std::string_view name) {
  std::error_code error;
  const auto exact = dir / std::string(name);
  if (std::filesystem::exists(exact, error)) return exact;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (SameDosName(entry.path().filename().string(), name)) return entry.path();
  }
  return exact;
}

}  // namespace stentor
