// Reading scenario files: each line to a step, with the line bytes and key bytes worked out.

#include <algorithm>
#include <charconv>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>

#include "baudot_codes.h"
#include "key_names.h"
#include "scenario.h"
#include "text_pattern.h"

namespace stentor::e2e {
namespace {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr int kMaxCode = 31;
constexpr int kMaxAttribute = 0xFF;

struct Signal {
  std::string_view name;
  int number;
};
constexpr Signal kSignals[] = {{"TERM", SIGTERM}, {"HUP", SIGHUP}, {"INT", SIGINT}};

// What the lines read so far have established.
struct Reader {
  Scenario scenario;
  baudot::Sender far{baudot::kLtrs};
  baudot::Sender program{baudot::kRus};
  bool started = false;
  bool ended = false;
  int lineNumber = 0;
  std::string source;

  [[noreturn]] void Fail(const std::string& what) const {
    throw ScenarioError(scenario.name + ":" + std::to_string(lineNumber) + ": " + what + "\n  " +
                        source);
  }
  Step NewStep(StepAction action) const {
    Step step;
    step.lineNumber = lineNumber;
    step.source = source;
    step.action = action;
    return step;
  }
  void Add(Step step) {
    if (ended) Fail("a step after exit");
    scenario.steps.push_back(std::move(step));
  }
};

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (!text.empty()) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const std::size_t end = std::min(text.find(' '), text.size());
    words.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return words;
}

int Number(const Reader& reader, std::string_view word, int base = 10) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  if (error != std::errc() || end != word.data() + word.size() || word.empty())
    reader.Fail("not a number: " + std::string(word));
  return value;
}

std::string_view Unquoted(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    return text.substr(1, text.size() - 2);
  return text;
}

std::string Unescaped(const Reader& reader, std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    if (++i == text.size()) reader.Fail("a lone backslash at the end");
    switch (text[i]) {
      case 'r':
        out.push_back('\r');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case '\\':
        out.push_back('\\');
        break;
      default:
        reader.Fail(std::string("unknown escape \\") + text[i]);
    }
  }
  return out;
}

std::u32string Decoded(const Reader& reader, std::string_view utf8) {
  try {
    return baudot::DecodeUtf8(utf8);
  } catch (const std::invalid_argument&) {
    reader.Fail("malformed UTF-8");
  }
}

std::string Bytes(const Reader& reader, std::string_view argument) {
  std::string bytes;
  for (const std::string_view word : Words(argument)) {
    const int value = Number(reader, word);
    if (value < 0 || value > kMaxCode) reader.Fail("not a 5-bit code: " + std::string(word));
    bytes.push_back(static_cast<char>(value));
  }
  if (bytes.empty()) reader.Fail("no bytes");
  return bytes;
}

void Position(const Reader& reader, Step& step, std::string_view row, std::string_view col) {
  step.row = Number(reader, row);
  step.col = Number(reader, col);
  if (step.row < 1 || step.row > kScreenRows || step.col < 1 || step.col > kScreenCols)
    reader.Fail("no such cell");
}

void Set(Reader& reader, std::string_view argument) {
  if (reader.started) reader.Fail("set after start");
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos || equals == 0) reader.Fail("set needs KEY=VALUE");
  reader.scenario.settings[std::string(argument.substr(0, equals))] =
      std::string(argument.substr(equals + 1));
}

void Keys(Reader& reader, std::string_view argument) {
  Step step = reader.NewStep(StepAction::kSend);
  for (const std::string_view name : Words(argument)) {
    const auto bytes = KeyBytes(name);
    if (!bytes) reader.Fail("no key " + std::string(name));
    step.bytes += *bytes;
  }
  if (step.bytes.empty()) reader.Fail("no keys");
  reader.Add(std::move(step));
}

void Type(Reader& reader, std::string_view argument) {
  Step step = reader.NewStep(StepAction::kSend);
  step.bytes = Unescaped(reader, Unquoted(argument));
  if (step.bytes.empty()) reader.Fail("nothing to type");
  reader.Add(std::move(step));
}

void Play(Reader& reader, std::string_view argument) {
  Step step = reader.NewStep(StepAction::kPlay);
  try {
    step.bytes = reader.far.AsFarStation(Decoded(reader, Unescaped(reader, Unquoted(argument))));
  } catch (const std::invalid_argument&) {
    reader.Fail("a character the far station cannot send");
  }
  reader.Add(std::move(step));
}

void PlayBytes(Reader& reader, std::string_view argument) {
  Step step = reader.NewStep(StepAction::kPlay);
  step.bytes = Bytes(reader, argument);
  reader.far.Sent(step.bytes);
  reader.Add(std::move(step));
}

void ExpectSent(Reader& reader, std::string bytes) {
  Step step = reader.NewStep(StepAction::kExpectLine);
  step.idleCode = reader.program.Shift();
  step.bytes = std::move(bytes);
  if (step.bytes.empty()) reader.Fail("the program sends nothing for this");
  reader.program.Sent(step.bytes);
  reader.Add(std::move(step));
}

void ExpectLine(Reader& reader, std::string_view argument) {
  baudot::Sender copy = reader.program;
  ExpectSent(reader, copy.AsProgram(Decoded(reader, Unescaped(reader, Unquoted(argument)))));
}

void ExpectBytes(Reader& reader, std::string_view argument) {
  ExpectSent(reader, Bytes(reader, argument));
}

void ExpectIdle(Reader& reader, std::string_view argument) {
  Step step = reader.NewStep(StepAction::kExpectIdle);
  step.idleCode = reader.program.Shift();
  step.count = Number(reader, argument);
  if (step.count < 1) reader.Fail("expect at least one idle code");
  reader.Add(std::move(step));
}

void ExpectQuiet(Reader& reader, std::string_view argument) {
  if (!argument.empty()) reader.Fail("expect-quiet takes nothing");
  Step step = reader.NewStep(StepAction::kExpectQuiet);
  step.idleCode = reader.program.Shift();
  reader.Add(std::move(step));
}

void ExpectScreen(Reader& reader, std::string_view argument) {
  const auto words = Words(argument);
  if (words.size() < 3) reader.Fail("expect-screen needs ROW COL TEXT");
  Step step = reader.NewStep(StepAction::kExpectScreen);
  Position(reader, step, words[0], words[1]);
  const std::size_t textStart = static_cast<std::size_t>(words[2].data() - argument.data());
  step.bytes = std::string(Unquoted(argument.substr(textStart)));
  const TextPattern pattern(Decoded(reader, step.bytes));
  if (step.col - 1 + static_cast<int>(pattern.Size()) > kScreenCols)
    reader.Fail("the text runs past the end of the row");
  reader.Add(std::move(step));
}

void ExpectAttr(Reader& reader, std::string_view argument) {
  const auto words = Words(argument);
  if (words.size() != 4) reader.Fail("expect-attr needs ROW COL COUNT ATTR");
  Step step = reader.NewStep(StepAction::kExpectAttr);
  Position(reader, step, words[0], words[1]);
  step.count = Number(reader, words[2]);
  step.value = Number(reader, words[3], 16);
  if (step.count < 1 || step.col - 1 + step.count > kScreenCols) reader.Fail("no such cells");
  if (words[3].size() != 2 || step.value > kMaxAttribute) reader.Fail("ATTR is two hex digits");
  reader.Add(std::move(step));
}

void ExpectLog(Reader& reader, std::string_view argument) {
  const std::string line(Unquoted(argument));
  if (!baudot::Cp866(Decoded(reader, line))) reader.Fail("a character the log cannot hold");
  reader.scenario.logLines.push_back(line);
}

void SignalStep(Reader& reader, std::string_view argument) {
  Step step = reader.NewStep(StepAction::kSignal);
  for (const Signal& signal : kSignals) {
    if (argument == signal.name) step.value = signal.number;
  }
  if (step.value == 0) reader.Fail("signal TERM, HUP or INT");
  reader.Add(std::move(step));
}

void Exit(Reader& reader, std::string_view argument) {
  Step step = reader.NewStep(StepAction::kExit);
  step.value = Number(reader, argument);
  reader.Add(std::move(step));
  reader.ended = true;
}

void Start(Reader& reader, std::string_view argument) {
  if (!argument.empty()) reader.Fail("start takes nothing");
  if (reader.started) reader.Fail("a second start");
  reader.started = true;
  reader.Add(reader.NewStep(StepAction::kStart));
}

struct Word {
  std::string_view name;
  void (*read)(Reader&, std::string_view);
};
constexpr Word kWords[] = {
    {"set", Set},
    {"start", Start},
    {"keys", Keys},
    {"type", Type},
    {"play", Play},
    {"play-bytes", PlayBytes},
    {"expect-line", ExpectLine},
    {"expect-bytes", ExpectBytes},
    {"expect-idle", ExpectIdle},
    {"expect-quiet", ExpectQuiet},
    {"expect-screen", ExpectScreen},
    {"expect-attr", ExpectAttr},
    {"expect-log", ExpectLog},
    {"signal", SignalStep},
    {"exit", Exit},
};

void ReadLine(Reader& reader, std::string_view line) {
  if (line.empty() || line.front() == '#') return;
  const std::size_t blank = line.find(' ');
  const std::string_view word = line.substr(0, blank);
  const std::string_view argument =
      blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  for (const Word& known : kWords) {
    if (known.name != word) continue;
    if (!reader.started && known.read != Set && known.read != Start)
      reader.Fail("the program is not started yet");
    known.read(reader, argument);
    return;
  }
  reader.Fail("no step " + std::string(word));
}

}  // namespace

Scenario ParseScenario(std::string_view text, std::string name) {
  Reader reader;
  reader.scenario.name = std::move(name);
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++reader.lineNumber;
    reader.source = std::string(line);
    ReadLine(reader, line);
  }
  reader.source.clear();
  if (!reader.ended) reader.Fail("no exit at the end");
  return std::move(reader.scenario);
}

Scenario LoadScenario(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ScenarioError("cannot read " + file.string());
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseScenario(text, file.filename().string());
}

}  // namespace stentor::e2e
