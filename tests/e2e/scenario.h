#pragma once

// Scenarios: a session at the operator's seat kept as data, one file per session
// (tests/e2e/scenarios/*.scn), run against the real program with COM1 on a LinePty that the
// runner plays as the terminal unit and the far station.
//
// The format. A scenario is UTF-8 text, one step per line (LF or CR LF). Blank lines and
// lines starting with '#' are comments. A step is a word, then one blank and its argument,
// the rest of the line as written. A text argument may be put in double quotes to keep blanks
// at its ends (the outer quotes are dropped). In the texts of `type`, `play` and
// `expect-line`, \r is CR, \n is LF and \\ a backslash.
//
// Setting up (before `start`):
//   set KEY=VALUE        the configuration is examples/stentor.INI with the first line
//                        "KEY=..." set to this value (com1 is always the runner's line)
//   start                starts the program and waits for its first full screen
//
// The keyboard:
//   keys NAME ...        keys by name, blank-separated (key_names.h): F1, Alt-F1, Ctrl-F5,
//                        Enter, Esc, Del, Alt-x, Ctrl-c, Click:1:78, ...
//   type TEXT            typed text (UTF-8, as a terminal sends it)
// Keys are handled in the order sent, but not at once: a step that needs a key handled
// (a `play` after F3, which shows nothing) goes after an expectation that shows the effect
// of that key or of a later one. After Esc, expect something before the next key, or the
// terminal may read Esc and that key as one Alt key.
//
// The line: the far station and what the program sends.
//   play TEXT            the far station sends TEXT: Baudot with a shift code wherever the
//                        table changes (from LTRS at the start), space, CR and LF in any shift
//                        with no shift before them, as a teleprinter sends them
//   play-bytes N ...     the far station sends these bytes (decimal)
//   expect-line TEXT     the program sends TEXT next, encoded as its transmit path encodes it
//                        (the shift code before a character of another table, space, CR and
//                        LF included; its transmit shift starts at RUS). Write what goes out:
//                        upper case, and a queued line end as \r\n. Idle codes before it are
//                        skipped.
//   expect-bytes N ...   the program sends these bytes next (idle codes before them skipped
//                        unless they start with the idle code)
//   expect-idle N        the line carries the idle code (the program's transmit shift): at
//                        least N of them, and nothing else since the last expectation
//   expect-quiet         after unkeying: nothing but idle codes since the last expectation,
//                        then nothing at all until the clock on row 2 has moved on twice
//                        (at least a second)
//
// The screen (rows and columns from 1, as the program lays out its screen):
//   expect-screen ROW COL TEXT   the cells from (ROW, COL) read TEXT; {stamp} in TEXT stands
//                                for a line stamp: two digits, ':', two digits, '>'
//   expect-attr ROW COL N ATTR   the N cells from (ROW, COL) have the text attribute ATTR, two
//                                hexadecimal digits in the PC's colours (1E yellow on blue)
// Both wait until they hold (or the default timeout passes).
//
// The log (RTTYLOG.txt in the working directory), checked at `exit`:
//   expect-log TEXT      the log's next line is TEXT. Lines are the file's CR LF-separated
//                        pieces, so a file that ends with a line end has an empty last line,
//                        and one that ends in a stamp has the stamp as its last. {date} stands
//                        for the date of the run as the header writes it (D:M:YYYY), {stamp}
//                        as above. No `expect-log` at all: the log is not checked.
//
// The end:
//   signal NAME          sends the program TERM, HUP or INT
//   exit CODE            the program ends with this exit code, the terminal is back as it
//                        was (the normal screen with the title line "Stentor for dos", mouse
//                        reporting off, the cursor shown), and the log holds the lines
//                        expected. The last step.

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace stentor::e2e {

// A scenario that cannot be read: the file and line, and what is wrong there.
class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class StepAction {
  kStart,
  kSend,  // keys and type: bytes to the terminal's input
  kPlay,
  kExpectLine,
  kExpectIdle,
  kExpectQuiet,
  kExpectScreen,
  kExpectAttr,
  kSignal,
  kExit,
};

// One step, with what the parser could work out before the run.
struct Step {
  int lineNumber = 0;
  std::string source;  // the line as written
  StepAction action = StepAction::kStart;
  // kSend: terminal input; kPlay, kExpectLine: line bytes; kExpectScreen: the expected text.
  std::string bytes;
  std::uint8_t idleCode = 0;  // kExpectLine, kExpectIdle, kExpectQuiet
  int row = 0;
  int col = 0;
  int count = 0;  // kExpectIdle: the least number of idle codes; kExpectAttr: cells
  int value = 0;  // kExpectAttr: the attribute; kSignal: the signal; kExit: the exit code
};

struct Scenario {
  std::string name;
  std::map<std::string, std::string> settings;  // `set` lines
  std::vector<Step> steps;
  std::vector<std::string> logLines;  // `expect-log` lines, UTF-8 with {date} and {stamp}
};

// Reads a scenario; throws ScenarioError naming the line of the first fault.
Scenario ParseScenario(std::string_view text, std::string name);
Scenario LoadScenario(const std::filesystem::path& file);

// What the runner needs: the program and the configuration to start from.
struct ScenarioSetup {
  std::filesystem::path binary;
  std::string ini;  // the configuration's bytes, with a "com1=" line
};

// Runs the scenario; "" when every step held, else the step that did not (its file and line),
// what was seen, and the screen.
std::string RunScenario(const Scenario& scenario, const ScenarioSetup& setup);

}  // namespace stentor::e2e
