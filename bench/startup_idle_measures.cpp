#include "startup_idle_measures.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace stentor::bench {
namespace {

// Fields of /proc/<pid>/stat counted from the one after the command's closing parenthesis
// (field 3, the state): utime is field 14, stime field 15.
constexpr std::size_t kUtimeAfterName = 11;
constexpr std::size_t kStimeAfterName = 12;

std::optional<std::string> ReadProcFile(pid_t pid, std::string_view name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + std::string(name));
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SameCell(const e2e::Cell& a, const e2e::Cell& b) {
  return a.text == b.text && a.foreground == b.foreground && a.background == b.background &&
         a.bold == b.bold && a.blink == b.blink && a.reverse == b.reverse &&
         a.underline == b.underline;
}

}  // namespace

std::optional<double> CpuSeconds(pid_t pid) {
  const std::optional<std::string> stat = ReadProcFile(pid, "stat");
  if (!stat) return std::nullopt;
  const std::size_t nameEnd = stat->rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(stat->substr(nameEnd + 1));
  const std::vector<std::string> values{std::istream_iterator<std::string>(fields),
                                        std::istream_iterator<std::string>()};
  if (values.size() <= kStimeAfterName) return std::nullopt;
  const double ticks = std::stod(values[kUtimeAfterName]) + std::stod(values[kStimeAfterName]);
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::optional<double> RunSeconds(pid_t pid) {
  std::error_code error;
  std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", error);
  if (error) return std::nullopt;
  double nanoseconds = 0;
  bool any = false;
  for (const auto& task : tasks) {
    std::ifstream in(task.path() / "schedstat");
    double runtime = 0;
    if (in >> runtime) {
      nanoseconds += runtime;
      any = true;
    }
  }
  if (!any) return std::nullopt;
  return nanoseconds / 1e9;
}

std::optional<long> PeakMemoryKb(pid_t pid) {
  const std::optional<std::string> status = ReadProcFile(pid, "status");
  if (!status) return std::nullopt;
  std::istringstream lines(*status);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(line.find(':') + 1));
  }
  return std::nullopt;
}

bool ReadyScreen::Holds(const e2e::PtySession& session) const {
  const std::string text = session.RowText(row);
  return std::all_of(texts.begin(), texts.end(), [&](const std::string& wanted) {
    return text.find(wanted) != std::string::npos;
  });
}

std::string ReadyScreen::Describe() const {
  std::string description = "row " + std::to_string(row) + " shows";
  for (const std::string& wanted : texts) description += " \"" + wanted + "\"";
  return description;
}

std::optional<std::chrono::nanoseconds> TimeUntilCellChanges(e2e::PtySession& session,
                                                             std::string_view keyBytes,
                                                             e2e::Position cell,
                                                             std::chrono::milliseconds timeout) {
  const e2e::Cell before = session.CellAt(cell.row, cell.col);
  const auto start = e2e::PtySession::Clock::now();
  session.Send(keyBytes);
  const bool changed = session.WaitUntil(
      [&] { return !SameCell(session.CellAt(cell.row, cell.col), before); }, timeout);
  if (!changed) return std::nullopt;
  return e2e::PtySession::Clock::now() - start;
}

std::optional<std::chrono::nanoseconds> TimeUntilRowsChange(e2e::PtySession& session,
                                                            const std::function<void()>& action,
                                                            int firstRow, int lastRow,
                                                            std::chrono::milliseconds timeout) {
  auto rows = [&] {
    std::string text;
    for (int row = firstRow; row <= lastRow; ++row) text += session.RowText(row);
    return text;
  };
  const std::string before = rows();
  const auto start = e2e::PtySession::Clock::now();
  action();
  if (!session.WaitUntil([&] { return rows() != before; }, timeout)) return std::nullopt;
  return e2e::PtySession::Clock::now() - start;
}

LatencySummary Summarise(std::vector<std::chrono::nanoseconds> samples) {
  LatencySummary summary;
  summary.samples = samples.size();
  if (samples.empty()) return summary;
  std::sort(samples.begin(), samples.end());
  auto rank = [&](double fraction) {
    const auto index =
        static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(samples.size())));
    return samples[std::clamp<std::size_t>(index, 1, samples.size()) - 1];
  };
  summary.median = rank(0.5);
  summary.p99 = rank(0.99);
  return summary;
}

}  // namespace stentor::bench
