#include "rxdisplay/log_file.h"

#include "rxdisplay/log_header.h"

namespace stentor {
namespace {

// The label's cells on status row 1: the word after "F9-", naming what F9 does next.
constexpr int kLabelRow = 1;
constexpr int kLabelColumn = 53;
constexpr std::string_view kLabelLogging = "LogOff";
constexpr std::uint8_t kLabelLoggingAttr = 0x40;  // black on red
constexpr std::string_view kLabelIdle = "LogOn ";
constexpr std::uint8_t kLabelIdleAttr = 0x70;  // black on light grey, the row's own colours
constexpr std::string_view kLabelFailed = "LogErr";
constexpr std::uint8_t kLabelFailedAttr = 0x4F;  // white on red

}  // namespace

void LogFile::ToggleLog() {
  noticeShown_ = false;
  logOn_ = !logOn_;
  if (logOn_) {
    SwitchOn();
  } else {
    SwitchOff();
  }
}

void LogFile::SwitchOn() {
  if (!OpenOrCreate()) {
    StopOnFailure();
    return;
  }
  WriteHeader();
  if (HandledFailure()) return;
  ShowLabel(kLabelLogging, kLabelLoggingAttr);
}

void LogFile::SwitchOff() {
  file_.Close();  // writes out the buffer
  if (HandledFailure()) return;
  ShowLabel(kLabelIdle, kLabelIdleAttr);
}

// Continues the file, or creates it when there is none yet. A file that is there but cannot
// be opened for appending (no read permission, a failed read of its end) is not created
// afresh: that would empty a log that holds earlier contacts. False, with the code pending,
// when the log cannot be had.
bool LogFile::OpenOrCreate() {
  file_.Assign(kFileName);
  file_.Append();
  const int code = dos_.IoResult();
  if (code == 0) return true;
  if (code != dos_error::kFileNotFound) {
    dos_.SetIoError(code);
    return false;
  }
  file_.Rewrite();
  return dos_.PendingIo() == 0;
}

// A line end (completing a line left open by the last switch-off), then the dated header.
// The writes do nothing after a failed one, so one look at the outcome afterwards will do.
void LogFile::WriteHeader() {
  file_.WriteLineEnd();
  file_.Write(LogHeader(clock_.Date()));
  file_.WriteLineEnd();
}

void LogFile::Write(std::string_view text) {
  if (dos_.PendingIo() != 0) return;  // not ours: left for the caller's check
  file_.Write(text);
  HandledFailure();
}

void LogFile::WriteLineEnd() {
  if (dos_.PendingIo() != 0) return;
  file_.WriteLineEnd();
  HandledFailure();
}

bool LogFile::HandledFailure() {
  if (dos_.PendingIo() == 0) return false;
  StopOnFailure();
  return true;
}

// Logging stops with the file closed as far as that still goes; what the file holds stays.
// The codes are cleared so that the program goes on, and the label's cells show the failure.
void LogFile::StopOnFailure() {
  dos_.IoResult();
  if (file_.IsOpen()) {
    file_.Close();
    dos_.IoResult();
  }
  logOn_ = false;
  ShowLabel(kLabelFailed, kLabelFailedAttr);
  noticeShown_ = true;
  noticeSince_ = clock_.Monotonic();
}

void LogFile::UpdateStatus() {
  if (!noticeShown_ || clock_.Monotonic() - noticeSince_ < kNoticeTime) return;
  noticeShown_ = false;
  ShowLabel(kLabelIdle, kLabelIdleAttr);
}

void LogFile::ShowLabel(std::string_view text, std::uint8_t attr) {
  console_.PokeText(text, kLabelRow, kLabelColumn, attr);
}

void LogFile::InstallExitHook() {
  savedExitHandler_ = dos_.ExitProc();
  dos_.SetExitProc([this] { LogExitHook(); });
}

// Runs on every end of the program. The end's own pending code, if any, is kept for the
// handlers after this one; nothing here may stop the chain.
void LogFile::LogExitHook() {
  try {
    if (logOn_ && file_.IsOpen()) {
      const int pending = dos_.IoResult();
      file_.Close();
      dos_.IoResult();
      logOn_ = false;
      if (pending != 0) dos_.SetIoError(pending);
    }
  } catch (...) {  // NOLINT(bugprone-empty-catch): the chain must go on whatever happened here
  }
  dos_.SetExitProc(std::move(savedExitHandler_));
}

}  // namespace stentor
