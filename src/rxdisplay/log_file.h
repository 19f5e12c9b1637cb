#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/dos_clock.h"
#include "platform/dos_text_file.h"
#include "rxdisplay/rx_log.h"

namespace stentor {

// The log of received text, "RTTYLOG.txt" in the current directory (an existing file of that
// name in any case is continued). F9 switches it on and off; each switch-on appends a line end
// and a dated header line, and the label "LogOn " on status row 1 (columns 53 to 58) turns into
// "LogOff" on red while logging.
//
// The log never takes the program down. A file that can be neither opened nor created, a
// disk that fills while logging and a failed close all stop logging and clear their I/O
// error: the label's cells read "LogErr" (white on red) for a few seconds or until the next
// F9, what the file already holds stays, and the next F9 tries again. The exit hook writes
// out the buffer and closes the file on every end of the program while the log is on.
class LogFile final : public RxLog {
 public:
  static constexpr std::string_view kFileName = "RTTYLOG.txt";
  static constexpr Micros kNoticeTime = 3 * kMicrosPerSecond;

  // The file is one of dos's; the header's date and the notice's time come from clock.
  LogFile(Console& console, Dos& dos, DosClock& clock)
      : console_(console), dos_(dos), clock_(clock), file_(dos) {}
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // F9: switches the log on when it is off, off when it is on.
  void ToggleLog();

  // What the receive pipeline shows while LogOn. A write that fails stops logging and leaves
  // no I/O error pending.
  void Write(std::string_view text) override;
  void WriteLineEnd() override;
  bool LogOn() const override { return logOn_; }

  // Joins the DOS exit chain: on every end of the program while the log is on, the buffer is
  // written out and the file closed; then the chain goes on with the handler displaced here.
  // The log must live until the chain has run.
  void InstallExitHook();

  // Once per main-loop pass: takes the failure notice off row 1 when its time is up.
  void UpdateStatus();

 private:
  void SwitchOn();
  void SwitchOff();
  bool OpenOrCreate();
  void WriteHeader();
  // True when the last file operation failed; the failure then has been dealt with.
  bool HandledFailure();
  void StopOnFailure();
  void ShowLabel(std::string_view text, std::uint8_t attr);
  void LogExitHook();

  Console& console_;
  Dos& dos_;
  DosClock& clock_;
  DosTextFile file_;
  Dos::ExitHandler savedExitHandler_;
  bool noticeShown_ = false;
  Micros noticeSince_ = 0;
  bool logOn_ = false;
};

}  // namespace stentor
