#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/macros.h"
#include "console/console.h"
#include "console/screen_windows.h"
#include "contactlog/contact_log.h"
#include "platform/dos.h"
#include "platform/dos_clock.h"
#include "shell/contact_window.h"
#include "shell/program_state.h"

namespace stentor {

// The rig's frequency in MHz when a rig is wired that can tell it; nothing otherwise.
using FrequencySource = std::function<std::optional<double>()>;

// Logging contacts: F5's window, the ADIF log behind it, the mark on row 2 for a call worked
// before, and the values of the exchange placeholders.
//
// A contact starts when F1 enters the call (or, without F1 since the last contact, when the
// transmitter is first keyed; failing both, when F5 is pressed) and ends when it is logged.
// A log that cannot be read at start or written at F5 never stops the program: row 1 shows
// "ADI" (white on red, the log's file type) in columns 19 to 21 until a contact is written,
// and the window
// stays open with the reason so that the contact can be logged again or dropped with Esc.
// Enter with no call logs nothing and says so.
class ContactEntry {
 public:
  // Row 1 between the rate and USOS, with a blank before USOS.
  static constexpr int kNoticeColumn = 19;
  static constexpr std::string_view kNotice = "ADI";

  // The log file is dos's current directory's; contacts are timed by clock.
  ContactEntry(const ProgramState& state, const ScreenWindows& windows, Console& console,
               const Dos& dos, DosClock& clock, FrequencySource frequency = {})
      : state_(state),
        windows_(windows),
        console_(console),
        dos_(dos),
        clock_(clock),
        frequency_(std::move(frequency)),
        window_(console) {}

  // After the configuration is loaded and the screen built: the DOS clock to UTC when the
  // [log] section says so, and the log read.
  void Start();
  // F5.
  void LogContact();
  // After every F1: the contact starts, and row 2 marks a call worked before.
  void CallEntered();
  // Once per main-loop pass with the transmitter's PTT: notes its first keying.
  void Watch(bool pttOn);
  // @RST, @NR and @UTC as they stand now.
  ExchangeValues Exchange();

 private:
  ContactDraft NewDraft() const;
  Contact ContactOf(const ContactDraft& draft, const CivilTime& now) const;
  WindowNote NoteFor(std::string_view call) const;
  void MarkCall();
  void ShowNotice(bool failed);

  const ProgramState& state_;
  const ScreenWindows& windows_;
  Console& console_;
  const Dos& dos_;
  DosClock& clock_;
  FrequencySource frequency_;
  ContactWindow window_;
  std::unique_ptr<ContactLog> log_;
  std::optional<CivilTime> start_;
  CountedString rstSent_ = "599";
  std::string loadProblem_;  // why the log could not be read at start; empty when it was
  bool lastPtt_ = false;
  bool callShown_ = false;
};

}  // namespace stentor
