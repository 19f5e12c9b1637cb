#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/screen_windows.h"
#include "platform/counted_string.h"
#include "platform/dos_clock.h"
#include "rxdisplay/receive_status.h"
#include "shell/program_state.h"

namespace stentor {

// "COM1:" to "COM4:" for 1 to 4; empty for any other number.
std::string PortName(int number);
// The port field of row 2: the port's name, the speed right-aligned in three characters and
// " BAUD"; a note of the platform's about the port ("absent", "8N1!") stands in place of BAUD.
std::string PortSpeedText(std::string_view portName, int speed, std::string_view note);

// The text with "0" in front when it is one character long.
std::string TwoDigits(std::string_view text);

// Cells of the status rows that the program's commands write.
namespace status_cells {
inline constexpr int kDxCallColumn = 13;   // row 2
inline constexpr int kDxCallLast = 33;     // the clock begins at column 34
inline constexpr int kClockColumn = 34;    // row 2
inline constexpr int kUtcMarkColumn = 42;  // row 2, "z" after a clock in UTC
inline constexpr int kPortColumn = 45;     // row 2
inline constexpr int kPortLast = 61;       // "my call" begins at column 62
inline constexpr int kMyCallColumn = 70;   // row 2
inline constexpr int kCpsColumn = 10;      // row 1
inline constexpr int kCpsLast = 18;        // "CPS:" and up to five digits
inline constexpr int kUnshiftColumn = 23;  // row 1, "USOS" while a space returns to letters
inline constexpr int kUnshiftLast = 26;
inline constexpr int kAsciiWordColumn = 41;  // row 1, the word after "F4-"
inline constexpr int kLogLabelColumn = 53;   // row 1, the word after "F9-"
inline constexpr int kExitMarkColumn = 78;   // row 1, the X of "eXit"
}  // namespace status_cells

// Row 1's labels of states that have no text of their own, shown by their colours alone: while
// the transmitter is keyed "F10-PTT" is black on red (as the log's label while logging), else
// black on light grey with the P in red; while the Cyrillic shift is taken "F3-RUS" is black
// on green, else black on light grey.
void ShowPttLabel(Console& console, bool keyed);
void ShowRusLabel(Console& console, bool enabled);

// Writes text at (row, column) with attr, cut at lastColumn and padded with blanks in attr
// up to it, so a shorter text never leaves the tail of a longer one and nothing runs past
// its field.
void PokeField(Console& console, std::string_view text, int row, int column, int lastColumn,
               std::uint8_t attr);
// The same, the cells keeping their attributes.
void PokeFieldChars(Console& console, std::string_view text, int row, int column, int lastColumn);

// The screen: status rows 1, 2 and 25 written straight into cells, and the four windows.
// Keeps the clock (ClockText, from the DOS clock) with the character rate (CpsCount) and the
// help row up to date.
class ScreenLayout final : public ReceiveStatus {
 public:
  ScreenLayout(const ProgramState& state, Console& console, DosClock& clock)
      : state_(state), console_(console), clock_(clock) {}

  ScreenWindows& Windows() { return windows_; }
  const ScreenWindows& Windows() const { return windows_; }

  void CountReceivedByte() override { ++cpsCount_; }
  // ClockText without its seconds.
  CountedString LineStamp() const override;
  const CountedString& ClockText() const { return clockText_; }
  std::uint16_t CpsCount() const { return cpsCount_; }

  // portField is row 2's port field at 45 baud (PortSpeedText).
  void BuildScreen(std::string_view portField);
  // Once per new second: the character rate and the clock. True when it updated.
  bool UpdateClock();
  // Whenever the keyboard shift byte changes: the help row.
  void UpdateHelpLine();

 private:
  void DrawStatusRows(std::string_view portField);
  void BuildWindows();

  const ProgramState& state_;
  Console& console_;
  DosClock& clock_;
  ScreenWindows windows_;
  CountedString clockText_;     // ClockText: hh:mm:ss of the last clock update
  std::uint16_t cpsCount_ = 0;  // CpsCount: bytes taken from the ring since the last update
  std::uint16_t lastSecond_ = 0;
  std::uint8_t lastShiftFlags_ = 0;
};

}  // namespace stentor
