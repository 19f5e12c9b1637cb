#include "platform/dos.h"

#include <system_error>

namespace stentor {
namespace {

char FoldAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool SameDosName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<ProgramEnd> Dos::RunExitChain() {
  std::optional<ProgramEnd> endedInChain;
  while (exitProc_) {
    ExitHandler handler = std::move(exitProc_);
    exitProc_ = nullptr;
    try {
      handler();
    } catch (ProgramEnd& end) {
      endedInChain = std::move(end);
    }
  }
  return endedInChain;
}

void Dos::Halt(int code) {
  throw ProgramEnd{code, {}};
}

void Dos::IoCheck(std::string_view place) {
  if (pendingIo_ != 0) RunError(IoResult(), place);
}

void Dos::RunError(int code, std::string_view place) {
  throw ProgramEnd{code,
                   "Runtime error " + std::to_string(code) + " at " + std::string(place) + "."};
}

std::filesystem::path ResolveDosName(const std::filesystem::path& dir, std::string_view name) {
  std::filesystem::path exact = dir / std::string(name);
  std::error_code error;
  if (name.empty() || std::filesystem::exists(exact, error)) return exact;
  // Several names can match when the directory distinguishes case; take the smallest so the
  // choice does not depend on the order the directory lists them in.
  std::string best;
  std::filesystem::directory_iterator entry(dir, error);
  for (const std::filesystem::directory_iterator end; !error && entry != end;
       entry.increment(error)) {
    std::string candidate = entry->path().filename().string();
    if (SameDosName(candidate, name) && (best.empty() || candidate < best)) {
      best = std::move(candidate);
    }
  }
  return best.empty() ? exact : dir / best;
}

}  // namespace stentor
