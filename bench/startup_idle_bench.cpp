// Runs the real stentor binary in a pseudo-terminal and prints: the time from start to the
// first full screen, the CPU it uses while idle, its peak memory, and (with --echo-samples)
// the time from a typed key to its echo. It measures; it checks nothing. See README.md.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "key_sequences.h"
#include "pty_session.h"
#include "startup_idle_measures.h"
#include "temp_dir.h"

namespace stentor::bench {
namespace {

using std::chrono::duration;
using std::chrono::milliseconds;

struct Settings {
  std::string binary = STENTOR_BINARY;
  std::filesystem::path ini = STENTOR_EXAMPLE_INI;  // copied in when it exists
  int idleSeconds = 10;
  int cols = 80;
  int rows = 25;
  bool kittyKeyboard = false;
  ReadyScreen ready{1, {}};
  int echoSamples = 0;
  std::string echoKey = "x";
  milliseconds timeout{10000};
};

constexpr const char* kUsage =
    "usage: startup_idle_bench [--binary PATH] [--ini PATH|none] [--idle-seconds N]\n"
    "                          [--size COLSxROWS] [--kitty] [--ready-row N]\n"
    "                          [--ready-text TEXT]... [--echo-samples N] [--echo-key TEXT]\n"
    "                          [--timeout-seconds N]\n";

constexpr std::array<std::string_view, 9> kValueOptions = {
    "--binary",     "--ini",          "--idle-seconds", "--size",           "--ready-row",
    "--ready-text", "--echo-samples", "--echo-key",     "--timeout-seconds"};

[[noreturn]] void Usage(std::string_view problem) {
  std::cerr << "startup_idle_bench: " << problem << "\n" << kUsage;
  std::exit(2);
}

int Number(std::string_view option, const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 1000000) {
    Usage(std::string(option) + " wants a number, not \"" + text + "\"");
  }
  return static_cast<int>(value);
}

void ParseSize(const char* text, Settings& settings) {
  if (std::sscanf(text, "%dx%d", &settings.cols, &settings.rows) != 2 || settings.cols < 1 ||
      settings.rows < 1) {
    Usage(std::string("--size wants COLSxROWS, not \"") + text + "\"");
  }
}

Settings Parse(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--kitty") {
      settings.kittyKeyboard = true;
      continue;
    }
    if (option == "--help") {
      std::cout << kUsage;
      std::exit(0);
    }
    if (std::find(kValueOptions.begin(), kValueOptions.end(), option) == kValueOptions.end()) {
      Usage("unknown option " + std::string(option));
    }
    if (i + 1 >= argc) Usage("missing value after " + std::string(option));
    const char* value = argv[++i];
    if (option == "--binary")
      settings.binary = value;
    else if (option == "--ini")
      settings.ini = std::string_view(value) == "none" ? "" : value;
    else if (option == "--idle-seconds")
      settings.idleSeconds = Number(option, value);
    else if (option == "--size")
      ParseSize(value, settings);
    else if (option == "--ready-row")
      settings.ready.row = Number(option, value);
    else if (option == "--ready-text")
      settings.ready.texts.emplace_back(value);
    else if (option == "--echo-samples")
      settings.echoSamples = Number(option, value);
    else if (option == "--echo-key")
      settings.echoKey = value;
    else if (option == "--timeout-seconds")
      settings.timeout = milliseconds(1000 * Number(option, value));
    else
      Usage("unknown option " + std::string(option));
  }
  // Status row 1 of the program's screen: ">>" at its start, "Alt-X eXit" at its end.
  if (settings.ready.texts.empty()) settings.ready.texts = {">>", "Alt-X eXit"};
  return settings;
}

double Milliseconds(std::chrono::nanoseconds time) {
  return duration<double, std::milli>(time).count();
}

void ReportEnd(const e2e::PtySession& session, std::string_view when) {
  std::cout << "program ended " << when << ": " << *session.Status() << "\n" << session.Dump();
}

bool MeasureStartup(e2e::PtySession& session, const Settings& settings) {
  const bool ready =
      session.WaitUntil([&] { return settings.ready.Holds(session); }, settings.timeout);
  if (!ready) {
    if (!session.Running()) {
      ReportEnd(session, "before the first full screen");
    } else {
      std::cout << "first full screen: not reached in " << settings.timeout.count() << " ms ("
                << settings.ready.Describe() << ")\n"
                << session.Dump();
    }
    return false;
  }
  std::printf("first full screen: %.1f ms (%s)\n",
              Milliseconds(e2e::PtySession::Clock::now() - session.StartTime()),
              settings.ready.Describe().c_str());
  return true;
}

bool MeasureIdle(e2e::PtySession& session, const Settings& settings) {
  const std::optional<double> before = CpuSeconds(session.Pid());
  const auto start = e2e::PtySession::Clock::now();
  session.PumpFor(milliseconds(1000 * settings.idleSeconds));
  const std::optional<double> after = CpuSeconds(session.Pid());
  const double wall = duration<double>(e2e::PtySession::Clock::now() - start).count();
  if (!before || !after || !session.Running()) {
    ReportEnd(session, "while idle");
    return false;
  }
  std::printf("idle CPU over %.1f s: %.2f %% of one core (%.3f s used; goal under 1 %%)\n", wall,
              100.0 * (*after - *before) / wall, *after - *before);
  return true;
}

void MeasurePeakMemory(const e2e::PtySession& session) {
  if (const std::optional<long> peak = PeakMemoryKb(session.Pid())) {
    std::cout << "peak memory (VmHWM): " << *peak << " kB\n";
  } else {
    std::cout << "peak memory: /proc/" << session.Pid() << "/status not readable\n";
  }
}

void MeasureEcho(e2e::PtySession& session, const Settings& settings) {
  if (settings.echoSamples == 0) return;
  std::vector<std::chrono::nanoseconds> samples;
  for (int i = 0; i < settings.echoSamples && session.Running(); ++i) {
    const e2e::Position cursor = session.Cursor();
    if (auto time = TimeUntilCellChanges(session, settings.echoKey, cursor, settings.timeout)) {
      samples.push_back(*time);
    }
  }
  const LatencySummary summary = Summarise(samples);
  std::printf("key to echo: median %.2f ms, 99th percentile %.2f ms (%zu of %d echoed)\n",
              Milliseconds(summary.median), Milliseconds(summary.p99), summary.samples,
              settings.echoSamples);
}

void MeasureExit(e2e::PtySession& session, const Settings& settings) {
  session.Send(e2e::keys::Alt('x'));
  if (const std::optional<e2e::ExitStatus> status = session.WaitForExit(settings.timeout)) {
    std::cout << "after Alt-X: " << *status
              << (session.AltScreen() ? ", still in the alternate screen" : "") << "\n";
  } else {
    std::cout << "after Alt-X: still running after " << settings.timeout.count() << " ms\n";
  }
}

int Run(const Settings& settings) {
  e2e::TempDir dir("stentor-bench");
  const bool withIni = !settings.ini.empty() && std::filesystem::exists(settings.ini);
  if (withIni) dir.CopyIn(settings.ini, e2e::TempDir::kIniName);
  std::cout << "startup_idle_bench: " << settings.binary << " on a " << settings.cols << "x"
            << settings.rows << (settings.kittyKeyboard ? " kitty" : " xterm") << " terminal in "
            << dir.Path().string() << ", "
            << (withIni ? "with " + settings.ini.string() : std::string("no stentor.INI")) << "\n";

  e2e::PtyOptions options;
  options.binary = settings.binary;
  options.workingDir = dir.Path();
  options.cols = settings.cols;
  options.rows = settings.rows;
  options.kittyKeyboard = settings.kittyKeyboard;
  e2e::PtySession session(options);
  if (!MeasureStartup(session, settings)) return 1;
  if (!MeasureIdle(session, settings)) return 1;
  MeasureEcho(session, settings);
  MeasurePeakMemory(session);
  MeasureExit(session, settings);
  return 0;
}

}  // namespace
}  // namespace stentor::bench

int main(int argc, char** argv) {
  return stentor::bench::Run(stentor::bench::Parse(argc, argv));
}
