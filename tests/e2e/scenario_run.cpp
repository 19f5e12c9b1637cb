// Running scenarios: each step against the program on its line, stopping at the first that
// does not hold.

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <sstream>

#include "baudot_codes.h"
#include "pc_attribute.h"
#include "program_on_line.h"
#include "scenario.h"
#include "text_pattern.h"

namespace stentor::e2e {
namespace {

constexpr std::string_view kLogName = "RTTYLOG.txt";
constexpr std::string_view kTitle = "Stentor for dos";
constexpr int kMouseReporting = 1000;
constexpr int kClockRow = 2;
constexpr int kClockCol = 34;
constexpr int kClockLength = 8;

std::string Printable(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) {
    if (!text.empty()) text += ' ';
    text += std::to_string(static_cast<unsigned char>(byte));
  }
  return text;
}

// The date as the log's header writes it: day and month without leading zeros.
std::string LogDate(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  return std::to_string(local.tm_mday) + ":" + std::to_string(local.tm_mon + 1) + ":" +
         std::to_string(local.tm_year + 1900);
}

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

class Runner {
 public:
  Runner(const Scenario& scenario, const ScenarioSetup& setup)
      : scenario_(scenario), setup_(setup), startTime_(std::time(nullptr)) {}

  std::string Run() {
    for (const Step& step : scenario_.steps) {
      const std::string failure = Do(step);
      if (!failure.empty()) return Report(step, failure);
    }
    return {};
  }

 private:
  PtySession& Session() { return run_->Session(); }
  const std::string& Line() { return run_->Line().Received(); }

  std::string Do(const Step& step) {
    switch (step.action) {
      case StepAction::kStart:
        return Start();
      case StepAction::kSend:
        Session().Send(step.bytes);
        return {};
      case StepAction::kPlay:
        run_->PlayBytes(step.bytes);
        return {};
      case StepAction::kExpectLine:
        return ExpectLine(step);
      case StepAction::kExpectIdle:
        return ExpectIdle(step);
      case StepAction::kExpectQuiet:
        return ExpectQuiet(step);
      case StepAction::kExpectScreen:
        return ExpectScreen(step);
      case StepAction::kExpectAttr:
        return ExpectAttr(step);
      case StepAction::kSignal:
        ::kill(Session().Pid(), step.value);
        return {};
      case StepAction::kExit:
        return Exit(step);
    }
    return "an unknown step";
  }

  std::string Start() {
    PtyOptions options;
    if (const char* zone = std::getenv("TZ")) options.env["TZ"] = zone;
    run_ = std::make_unique<ProgramOnLine>(setup_.binary, setup_.ini, scenario_.settings, options);
    if (!run_->FirstScreen()) return "no first screen";
    return {};
  }

  // Skips idle codes at the front of what is not yet expected, unless the expected bytes
  // themselves start with the idle code.
  void SkipIdle(const Step& step) {
    if (!step.bytes.empty() && static_cast<std::uint8_t>(step.bytes.front()) == step.idleCode)
      return;
    while (consumed_ < Line().size() &&
           static_cast<std::uint8_t>(Line()[consumed_]) == step.idleCode)
      ++consumed_;
  }

  std::string ExpectLine(const Step& step) {
    Session().WaitUntil([&] {
      SkipIdle(step);
      return Line().size() - consumed_ >= step.bytes.size();
    });
    const std::string seen = Line().substr(consumed_, step.bytes.size());
    if (seen != step.bytes) {
      return "expected on the line: " + Printable(step.bytes) + "\n  seen: " + Printable(seen);
    }
    consumed_ += step.bytes.size();
    return {};
  }

  // What came since the last expectation, if it is all idle codes; consumes it.
  std::string IdleSinceLastExpectation(const Step& step) {
    const std::string since = Line().substr(consumed_);
    consumed_ = Line().size();
    if (since.find_first_not_of(static_cast<char>(step.idleCode)) != std::string::npos)
      return "expected only the idle code " + std::to_string(step.idleCode) +
             " on the line, seen: " + Printable(since);
    return {};
  }

  std::string ExpectIdle(const Step& step) {
    const std::size_t need = consumed_ + static_cast<std::size_t>(step.count);
    Session().WaitUntil([&] { return Line().size() >= need; });
    if (Line().size() < need)
      return "fewer idle codes than expected: " + Printable(Line().substr(consumed_));
    return IdleSinceLastExpectation(step);
  }

  std::string ExpectQuiet(const Step& step) {
    run_->Line().Drain();
    if (auto failure = IdleSinceLastExpectation(step); !failure.empty()) return failure;
    for (int tick = 0; tick < 2; ++tick) {
      const std::string clock = Session().Text(kClockRow, kClockCol, kClockLength);
      if (!Session().WaitUntil(
              [&] { return Session().Text(kClockRow, kClockCol, kClockLength) != clock; }))
        return "the clock stands still";
    }
    run_->Line().Drain();
    if (Line().size() > consumed_)
      return "the line is not quiet: " + Printable(Line().substr(consumed_));
    return {};
  }

  std::u32string Cells(int row, int col, std::size_t count) {
    std::u32string cells;
    for (std::size_t i = 0; i < count; ++i)
      cells.push_back(Session().CellAt(row, col + static_cast<int>(i)).character);
    return cells;
  }

  std::string ExpectScreen(const Step& step) {
    const TextPattern pattern(baudot::DecodeUtf8(step.bytes));
    const auto holds = [&] { return pattern.Matches(Cells(step.row, step.col, pattern.Size())); };
    if (Session().WaitUntil(holds)) return {};
    return "expected \"" + step.bytes + "\" there, seen \"" +
           Session().Text(step.row, step.col, static_cast<int>(pattern.Size())) + "\"";
  }

  std::string ExpectAttr(const Step& step) {
    std::string seen;
    const auto holds = [&] {
      seen.clear();
      bool all = true;
      for (int i = 0; i < step.count; ++i) {
        const int attribute = PcAttribute(Session().CellAt(step.row, step.col + i));
        std::ostringstream hex;
        hex << std::hex << attribute << ' ';
        seen += hex.str();
        all = all && attribute == step.value;
      }
      return all;
    };
    if (Session().WaitUntil(holds)) return {};
    std::ostringstream expected;
    expected << std::hex << step.value;
    return "expected attribute " + expected.str() + ", seen " + seen;
  }

  std::string Exit(const Step& step) {
    const auto status = Session().WaitForExit();
    if (!status) return "the program did not end";
    if (*status != ExitStatus::Exited(step.value)) {
      std::ostringstream out;
      out << "ended with " << *status;
      return out.str();
    }
    if (Session().AltScreen()) return "still on the alternate screen";
    if (Session().RowText(1).substr(0, kTitle.size()) != kTitle) return "no title line on row 1";
    if (Session().PrivateMode(kMouseReporting) == std::optional<bool>(true))
      return "mouse reporting still on";
    if (!Session().CursorVisible()) return "the cursor is hidden";
    return CheckLog();
  }

  std::string CheckLog() {
    if (scenario_.logLines.empty()) return {};
    const auto log = run_->Dir().Read(kLogName);
    if (!log) return "no RTTYLOG.txt";
    std::string joined;
    for (std::size_t i = 0; i < scenario_.logLines.size(); ++i)
      joined += (i == 0 ? "" : "\r\n") + scenario_.logLines[i];
    for (const std::time_t when : {startTime_, std::time(nullptr)}) {
      const auto bytes =
          baudot::Cp866(baudot::DecodeUtf8(Replaced(joined, "{date}", LogDate(when))));
      if (bytes && TextPattern(Widen(*bytes)).Matches(Widen(*log))) return {};
    }
    return "the log differs; it holds (CR LF as |):\n" +
           Replaced(baudot::Cp866ToUtf8(*log), "\r\n", "|\n");
  }

  std::string Report(const Step& step, const std::string& failure) {
    std::string report = scenario_.name + ":" + std::to_string(step.lineNumber) + ": " +
                         step.source + "\n  " + failure;
    if (run_) {
      run_->Line().Drain();
      report += "\n  line so far: " + Printable(Line()) + "\n" + Session().Dump();
    }
    return report;
  }

  const Scenario& scenario_;
  const ScenarioSetup& setup_;
  std::time_t startTime_;
  std::unique_ptr<ProgramOnLine> run_;
  std::size_t consumed_ = 0;  // line bytes that steps have expected, idle codes included
};

}  // namespace

std::string RunScenario(const Scenario& scenario, const ScenarioSetup& setup) {
  return Runner(scenario, setup).Run();
}

}  // namespace stentor::e2e
