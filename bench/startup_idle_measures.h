#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pty_session.h"

// What the start-up and idle benchmark reads off a running program.
namespace stentor::bench {

// CPU time (user + system) the process has used so far, from /proc/<pid>/stat, with the
// resolution of the kernel's clock ticks (usually 10 ms). Nothing when the process is gone.
std::optional<double> CpuSeconds(pid_t pid);

// CPU time all the process's threads have run so far, from /proc/<pid>/task/*/schedstat, in
// nanoseconds' resolution (the scheduler's own account): for costs too small for clock ticks.
// Nothing when the process is gone.
std::optional<double> RunSeconds(pid_t pid);

// The process's peak resident memory (VmHWM of /proc/<pid>/status) in kB.
std::optional<long> PeakMemoryKb(pid_t pid);

// The screen counts as fully drawn when the row holds every one of the texts.
struct ReadyScreen {
  int row = 1;
  std::vector<std::string> texts;
  bool Holds(const e2e::PtySession& session) const;
  std::string Describe() const;
};

// Sends the bytes of a key and returns the time until the given cell shows something else
// (character, colours or attributes); nothing when it did not change within the timeout. The
// building block of key-to-echo latency: type a character, watch the cell at the cursor.
std::optional<std::chrono::nanoseconds> TimeUntilCellChanges(
    e2e::PtySession& session, std::string_view keyBytes, e2e::Position cell,
    std::chrono::milliseconds timeout = e2e::kDefaultTimeout);

// Runs the action (a byte written on the line) and returns the time until the text of rows
// firstRow to lastRow shows something else; nothing when it did not change within the
// timeout. The building block of line-to-screen latency: play one character, watch the
// receive window.
std::optional<std::chrono::nanoseconds> TimeUntilRowsChange(
    e2e::PtySession& session, const std::function<void()>& action, int firstRow, int lastRow,
    std::chrono::milliseconds timeout = e2e::kDefaultTimeout);

struct LatencySummary {
  std::size_t samples = 0;
  std::chrono::nanoseconds median{0};
  std::chrono::nanoseconds p99{0};
};
// Median and 99th percentile (nearest rank) of the samples.
LatencySummary Summarise(std::vector<std::chrono::nanoseconds> samples);

}  // namespace stentor::bench
