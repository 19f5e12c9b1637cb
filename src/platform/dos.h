#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace stentor {

// DOS error codes the program's files and checks report.
namespace dos_error {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kDiskReadError = 100;
inline constexpr int kDiskWriteError = 101;
inline constexpr int kFileNotAssigned = 102;
inline constexpr int kFileNotOpen = 103;
inline constexpr int kFileNotOpenForInput = 104;
inline constexpr int kFileNotOpenForOutput = 105;
inline constexpr int kHeapOverflow = 203;
}  // namespace dos_error

// Thrown by Dos::Halt and caught in main: the program ends with this exit code. The exit
// chain has not run yet when it is thrown; main runs it. report is the run-time error line
// ("Runtime error N at PLACE."), empty for an ordinary end.
struct ProgramEnd {
  int code = 0;
  std::string report;
};

// The DOS and run-time services the program relies on: the chain of exit handlers, program
// end with a code, and the pending I/O result with its check.
class Dos {
 public:
  using ExitHandler = std::function<void()>;

  explicit Dos(std::filesystem::path currentDirectory = std::filesystem::current_path())
      : currentDirectory_(std::move(currentDirectory)) {}

  const std::filesystem::path& CurrentDirectory() const { return currentDirectory_; }

  // The installed exit handler; a handler that installs itself keeps the one it displaced and
  // installs that one again when it runs, so the chain goes on.
  const ExitHandler& ExitProc() const { return exitProc_; }
  void SetExitProc(ExitHandler handler) { exitProc_ = std::move(handler); }
  // Runs the chain: takes the installed handler, uninstalls it and runs it, until none is left.
  // A handler that itself ends the program (a run-time error inside it) stops there, and the
  // chain goes on with whatever handler is then installed; the last such end is returned so
  // that main can report it and exit with its code.
  std::optional<ProgramEnd> RunExitChain();

  // Ends the program: unwinds to main with the code.
  [[noreturn]] void Halt(int code);

  // The pending I/O error code, 0 when none. While one is pending, file and console output do
  // nothing. A second error does not replace the first.
  int PendingIo() const { return pendingIo_; }
  void SetIoError(int code) {
    if (pendingIo_ == 0) pendingIo_ = code;
  }
  // Reads and clears the pending code (IOResult).
  int IoResult() {
    const int code = pendingIo_;
    pendingIo_ = 0;
    return code;
  }
  // The I/O check after an output statement: with a code pending, ends the program with
  // "Runtime error CODE at PLACE." and the code as exit status.
  void IoCheck(std::string_view place);
  // Ends the program with the run-time error report for code at place.
  [[noreturn]] void RunError(int code, std::string_view place);

 private:
  std::filesystem::path currentDirectory_;
  ExitHandler exitProc_;
  int pendingIo_ = 0;
};

// The path DOS would open for a bare file name in dir: the exact name when such a file
// exists, otherwise a file whose name matches case-insensitively (A to Z only; the smallest
// such name when there are several), otherwise the exact name (for creating it). Throws
// nothing for an unreadable or missing directory.
std::filesystem::path ResolveDosName(const std::filesystem::path& dir, std::string_view name);

}  // namespace stentor
