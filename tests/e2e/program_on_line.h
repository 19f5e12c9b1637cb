#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "baudot_codes.h"
#include "line_pty.h"
#include "pty_session.h"
#include "temp_dir.h"

namespace stentor::e2e {

// The program in a pty, run in a fresh directory with a configuration whose COM1 is a
// LinePty that the test plays as the terminal unit and the far station:
//   ProgramOnLine run(kStentorBinary, ReadBytes(kExampleIni));
//   ASSERT_TRUE(run.FirstScreen()) << run.Session().Dump();
//   run.Play("CQ DE QZ1ABC\r");
// The configuration's "com1=" line is set to the line's path (example_config.h), and its
// other keys as `values` says.
// The clock on row 2 shows the time. Until it does the program has no time for its line
// stamps: a line end received before then is stamped ">" alone. That is the case for up to
// a second after start-up when the program starts in second 0 of a minute.
bool ClockShown(PtySession& session);

// How the program reaches the line: what its "com1=" says. By default the line's own path; a
// test that serves the line over the network (a serial port server on it) gives the address.
using LineReach = std::function<std::string(LinePty& line)>;

class ProgramOnLine {
 public:
  ProgramOnLine(const std::filesystem::path& binary, std::string ini,
                const std::map<std::string, std::string>& values = {}, PtyOptions options = {},
                const LineReach& reach = {});

  PtySession& Session() { return *session_; }
  LinePty& Line() { return line_; }
  const TempDir& Dir() const { return dir_; }

  // The whole first screen is drawn: the last rows written, the cursor in the transmit
  // window and the clock on row 2 (see ClockShown).
  bool FirstScreen();
  // Sends text (UTF-8) as the far station would (baudot::Sender::AsFarStation), from the
  // shift it last sent; the program's receive side starts in LTRS, and so does this one.
  void Play(std::string_view text);
  void PlayBytes(std::string_view bytes);
  // The shift the far station last sent.
  std::uint8_t FarShift() const { return far_.Shift(); }

  // The activity mark on row 1, columns 3 to 5.
  std::string ActivityMark() { return session_->Text(1, 3, 3); }
  // Round trip through the program's main loop: plays the far station's current shift code
  // again (which changes nothing there) and waits until the activity mark has moved.
  bool Barrier();

 private:
  LinePty line_;
  TempDir dir_;
  baudot::Sender far_{baudot::kLtrs};
  std::unique_ptr<PtySession> session_;
};

}  // namespace stentor::e2e
