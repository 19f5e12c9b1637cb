// Runs the real stentor binary in a pseudo-terminal and prints: the time from start to the
// first full screen, the CPU it uses while idle, its peak memory, (with --echo-samples) the
// time from a typed key to its echo and (with --line-samples, COM1 then on a pseudo-terminal
// line) the time from a byte written on the line to its character in the receive window, and
// (with --loopback-samples) the time from a key typed while keyed to its character back
// through the loopback plug. With --ser2net the line's pseudo-terminal is reached as a remote
// station's port: served by the real ser2net (examples/ser2net.yaml) on 127.0.0.1, COM1 on
// rfc2217://127.0.0.1:PORT. It measures; it checks nothing. See README.md.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "example_config.h"
#include "key_names.h"
#include "key_sequences.h"
#include "program_on_line.h"
#include "pty_session.h"
#include "ser2net_server.h"
#include "startup_idle_measures.h"
#include "stentor_binary.h"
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
  int echoGapMin = 0;  // ms of quiet before each typed key, drawn evenly from min to max
  int echoGapMax = 0;
  std::string echoKey = "x";
  int lineSamples = 0;
  int loopbackSamples = 0;
  int lineBaud = 45;
  bool summary = false;
  bool viaSer2net = false;
  milliseconds timeout{10000};
};

// The speeds of Ctrl-F1 to Ctrl-F6.
constexpr std::array<int, 6> kSpeeds = {45, 50, 75, 100, 300, 1200};

// Typed keys between two clearings of the transmit window (Del), so that every echo lands in
// a blank cell of the window rather than in one that scrolling blanks again.
constexpr int kEchoesPerClear = 150;

// The receive window's text area.
constexpr int kRxFirstRow = 4;
constexpr int kRxLastRow = 14;

// Baudot codes the far station plays one at a time: R and Y in the letters shift (LTRS 31),
// the classic test pattern, and a line end (CR 8, LF 2) every kCharactersPerLine of them.
constexpr char kLtrs = 31;
constexpr std::array<char, 2> kPattern = {10, 21};
constexpr std::array<char, 2> kLineEnd = {8, 2};
constexpr int kCharactersPerLine = 60;

constexpr const char* kUsage =
    "usage: startup_idle_bench [--binary PATH] [--ini PATH|none] [--idle-seconds N]\n"
    "                          [--size COLSxROWS] [--kitty] [--ready-row N]\n"
    "                          [--ready-text TEXT]... [--echo-samples N] [--echo-key TEXT]\n"
    "                          [--line-samples N] [--loopback-samples N] [--line-baud N]\n"
    "                          [--ser2net] [--echo-gaps MIN-MAX] [--summary]\n"
    "                          [--timeout-seconds N]\n";

constexpr std::array<std::string_view, 13> kValueOptions = {
    "--echo-gaps",    "--loopback-samples", "--binary",         "--ini",          "--idle-seconds",
    "--size",         "--ready-row",        "--ready-text",     "--echo-samples", "--echo-key",
    "--line-samples", "--line-baud",        "--timeout-seconds"};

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
    if (option == "--kitty" || option == "--summary" || option == "--ser2net") {
      (option == "--kitty"     ? settings.kittyKeyboard
       : option == "--summary" ? settings.summary
                               : settings.viaSer2net) = true;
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
    else if (option == "--echo-gaps") {
      if (std::sscanf(value, "%d-%d", &settings.echoGapMin, &settings.echoGapMax) != 2 ||
          settings.echoGapMin < 0 || settings.echoGapMax < settings.echoGapMin) {
        Usage(std::string("--echo-gaps wants MIN-MAX in ms, not \"") + value + "\"");
      }
    } else if (option == "--echo-key")
      settings.echoKey = value;
    else if (option == "--line-samples")
      settings.lineSamples = Number(option, value);
    else if (option == "--loopback-samples")
      settings.loopbackSamples = Number(option, value);
    else if (option == "--line-baud")
      settings.lineBaud = Number(option, value);
    else if (option == "--timeout-seconds")
      settings.timeout = milliseconds(1000 * Number(option, value));
    else
      Usage("unknown option " + std::string(option));
  }
  // Status row 1 of the program's screen: ">>" at its start, "Alt-X eXit" at its end, and the
  // characters-per-second figure, which the main loop writes with the clock on row 2 once the
  // screen is built: without them the screen is not full yet.
  if (settings.ready.texts.empty()) settings.ready.texts = {">>", "CPS:", "Alt-X eXit"};
  if (std::find(kSpeeds.begin(), kSpeeds.end(), settings.lineBaud) == kSpeeds.end()) {
    Usage("--line-baud wants 45, 50, 75, 100, 300 or 1200");
  }
  if (settings.lineSamples > 0 && settings.ini.empty()) {
    Usage("--line-samples wants a configuration with a com1= line, not --ini none");
  }
  return settings;
}

double Milliseconds(std::chrono::nanoseconds time) {
  return duration<double, std::milli>(time).count();
}

// The figures of a run, printed at the end as "figure NAME VALUE" lines with --summary.
class Figures {
 public:
  void Set(std::string name, double value) { figures_.emplace_back(std::move(name), value); }
  void Print() const {
    for (const auto& [name, value] : figures_) std::printf("figure %s %.4g\n", name.c_str(), value);
  }

 private:
  std::vector<std::pair<std::string, double>> figures_;
};

// The program in its pty: COM1 as the configuration says, or on a pseudo-terminal line that
// the bench plays as the far station when line samples are asked for.
class BenchRun {
 public:
  explicit BenchRun(const Settings& settings) {
    e2e::PtyOptions options;
    options.cols = settings.cols;
    options.rows = settings.rows;
    options.kittyKeyboard = settings.kittyKeyboard;
    if (settings.lineSamples > 0) {
      onLine_.emplace(settings.binary, e2e::ReadBytes(settings.ini),
                      std::map<std::string, std::string>{}, options, Reach(settings));
      return;
    }
    dir_.emplace("stentor-bench");
    if (WithIni(settings)) dir_->CopyIn(settings.ini, e2e::TempDir::kIniName);
    options.binary = settings.binary;
    options.workingDir = dir_->Path();
    session_.emplace(options);
  }

  // The line reached through ser2net when asked for; nothing when ser2net could not start.
  e2e::Ser2netServer* Server() { return server_ && server_->Running() ? &*server_ : nullptr; }
  std::string ServerProblem() const { return server_ ? server_->Why() : ""; }

  static bool WithIni(const Settings& settings) {
    return !settings.ini.empty() && std::filesystem::exists(settings.ini);
  }
  e2e::PtySession& Session() { return onLine_ ? onLine_->Session() : *session_; }
  e2e::ProgramOnLine* OnLine() { return onLine_ ? &*onLine_ : nullptr; }
  const std::filesystem::path& Dir() const {
    return onLine_ ? onLine_->Dir().Path() : dir_->Path();
  }

 private:
  std::optional<e2e::Ser2netServer> server_;  // before the program, so it ends after it
  std::optional<e2e::TempDir> dir_;
  std::optional<e2e::PtySession> session_;
  std::optional<e2e::ProgramOnLine> onLine_;

  e2e::LineReach Reach(const Settings& settings) {
    if (!settings.viaSer2net) return {};
    return [this](e2e::LinePty& line) {
      server_.emplace(line.SlavePath(), e2e::ReadBytes(e2e::kExampleSer2net));
      server_->Start();
      return server_->Url();
    };
  }
};

void ReportEnd(const e2e::PtySession& session, std::string_view when) {
  std::cout << "program ended " << when << ": " << *session.Status() << "\n" << session.Dump();
}

bool MeasureStartup(e2e::PtySession& session, const Settings& settings, Figures& figures) {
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
  const double ms = Milliseconds(e2e::PtySession::Clock::now() - session.StartTime());
  std::printf("first full screen: %.1f ms (%s)\n", ms, settings.ready.Describe().c_str());
  figures.Set("first_screen_ms", ms);
  return true;
}

bool MeasureIdle(e2e::PtySession& session, const Settings& settings, Figures& figures) {
  if (settings.idleSeconds == 0) return true;
  const std::optional<double> before = CpuSeconds(session.Pid());
  const auto start = e2e::PtySession::Clock::now();
  session.PumpFor(milliseconds(1000 * settings.idleSeconds));
  const std::optional<double> after = CpuSeconds(session.Pid());
  const double wall = duration<double>(e2e::PtySession::Clock::now() - start).count();
  if (!before || !after || !session.Running()) {
    ReportEnd(session, "while idle");
    return false;
  }
  const double percent = 100.0 * (*after - *before) / wall;
  std::printf("idle CPU over %.1f s: %.2f %% of one core (%.3f s used; goal under 0.5 %%)\n", wall,
              percent, *after - *before);
  figures.Set("idle_cpu_percent", percent);
  figures.Set("idle_seconds", wall);
  return true;
}

void MeasurePeakMemory(const e2e::PtySession& session, Figures& figures) {
  if (const std::optional<long> peak = PeakMemoryKb(session.Pid())) {
    std::cout << "peak memory (VmHWM): " << *peak << " kB\n";
    figures.Set("peak_memory_kb", static_cast<double>(*peak));
  } else {
    std::cout << "peak memory: /proc/" << session.Pid() << "/status not readable\n";
  }
}

void Report(std::string_view what, std::string_view name, const LatencySummary& summary, int asked,
            Figures& figures) {
  std::printf("%.*s: median %.2f ms, 99th percentile %.2f ms (%zu of %d)\n",
              static_cast<int>(what.size()), what.data(), Milliseconds(summary.median),
              Milliseconds(summary.p99), summary.samples, asked);
  if (summary.samples == 0) return;
  figures.Set(std::string(name) + "_median_ms", Milliseconds(summary.median));
  figures.Set(std::string(name) + "_p99_ms", Milliseconds(summary.p99));
  figures.Set(std::string(name) + "_samples", static_cast<double>(summary.samples));
}

// Back to a blank transmit window with the cursor at its start.
bool ClearTransmit(e2e::PtySession& session, const Settings& settings) {
  const e2e::Position start{21, 2};
  session.Send(e2e::keys::kDelete);
  return session.WaitUntil([&] { return session.Cursor() == start; }, settings.timeout);
}

void MeasureEcho(e2e::PtySession& session, const Settings& settings, Figures& figures) {
  if (settings.echoSamples == 0) return;
  std::vector<std::chrono::nanoseconds> samples;
  // A typist's pauses between keys (a fixed seed: the same gaps every run); without them the
  // keys come back to back and the program never rests between them.
  std::mt19937 random(20);
  std::uniform_int_distribution<int> gap(settings.echoGapMin, settings.echoGapMax);
  for (int i = 0; i < settings.echoSamples && session.Running(); ++i) {
    if (i > 0 && i % kEchoesPerClear == 0 && !ClearTransmit(session, settings)) break;
    if (settings.echoGapMax > 0) session.PumpFor(milliseconds(gap(random)));
    const e2e::Position cursor = session.Cursor();
    if (auto time = TimeUntilCellChanges(session, settings.echoKey, cursor, settings.timeout)) {
      samples.push_back(*time);
    }
  }
  Report("key to echo", "echo", Summarise(samples), settings.echoSamples, figures);
}

// Ctrl-F1 to Ctrl-F6 for the speed, and row 2 showing it ("COM1: 45", "COM1:1200").
bool SetSpeed(e2e::PtySession& session, const Settings& settings) {
  const auto index = std::find(kSpeeds.begin(), kSpeeds.end(), settings.lineBaud) - kSpeeds.begin();
  if (index == 0) return true;  // the program starts at 45 baud
  session.Send(*e2e::KeyBytes("Ctrl-F" + std::to_string(index + 1)));
  char shown[16];
  std::snprintf(shown, sizeof shown, "COM1:%3d", settings.lineBaud);
  return session.WaitForText(2, shown, settings.timeout);
}

// One Baudot character (start, 5 data bits, 1.5 stop bits) at the speed, rounded up to the
// millisecond.
milliseconds CharacterGap(int baud) {
  constexpr double kBitsPerCharacter = 7.5;
  return milliseconds(static_cast<long>(std::ceil(1000.0 * kBitsPerCharacter / baud)));
}

void MeasureLine(BenchRun& run, const Settings& settings, Figures& figures) {
  e2e::ProgramOnLine* onLine = run.OnLine();
  if (onLine == nullptr) return;
  if (settings.viaSer2net && run.Server() == nullptr) {
    std::cout << "through ser2net: not measured: " << run.ServerProblem() << "\n";
    return;
  }
  e2e::PtySession& session = run.Session();
  onLine->PlayBytes(std::string(1, kLtrs));
  if (!onLine->Barrier()) {
    std::cout << "line to screen: the program took nothing from the line\n";
    return;
  }
  // The far station's bytes come one character time apart at the most, as on a wire (the
  // line hands on faster ones at that pace, which is no latency of the program's).
  const auto gap = CharacterGap(settings.lineBaud);
  std::vector<std::chrono::nanoseconds> samples;
  for (int i = 0; i < settings.lineSamples && session.Running(); ++i) {
    session.PumpFor(gap);
    const std::string byte(1, kPattern[static_cast<std::size_t>(i) % kPattern.size()]);
    if (auto time = TimeUntilRowsChange(
            session, [&] { onLine->PlayBytes(byte); }, kRxFirstRow, kRxLastRow, settings.timeout)) {
      samples.push_back(*time);
    }
    if ((i + 1) % kCharactersPerLine == 0) {
      TimeUntilRowsChange(
          session, [&] { onLine->PlayBytes(std::string(kLineEnd.begin(), kLineEnd.end())); },
          kRxFirstRow, kRxLastRow, settings.timeout);
    }
  }
  char what[96];
  std::snprintf(what, sizeof what, "line to screen at %d baud%s", settings.lineBaud,
                settings.viaSer2net ? ", through ser2net on 127.0.0.1" : "");
  Report(what, settings.viaSer2net ? "ser2net" : "line", Summarise(samples), settings.lineSamples,
         figures);
}

// The loopback plug: a typed key, sent while keyed, back in the receive window. The key waits
// in the transmit queue for the character on the line (the idle code) to finish, then takes
// its own character time on the line before the plug hands it back.
void MeasureLoopback(e2e::PtySession& session, const Settings& settings, Figures& figures) {
  if (settings.loopbackSamples == 0) return;
  if (!ClearTransmit(session, settings)) return;
  const std::string key = "R";
  const auto type = [&] { session.Send(key); };
  session.Send(*e2e::KeyBytes("F10"));
  // The first key also waits for the shift code the transmitter needs first.
  if (!TimeUntilRowsChange(session, type, kRxFirstRow, kRxLastRow, settings.timeout)) {
    std::cout << "loopback: nothing came back (is COM1 on the loopback plug?)\n";
    return;
  }
  std::vector<std::chrono::nanoseconds> samples;
  for (int i = 0; i < settings.loopbackSamples && session.Running(); ++i) {
    if (auto time = TimeUntilRowsChange(session, type, kRxFirstRow, kRxLastRow, settings.timeout)) {
      samples.push_back(*time);
    }
  }
  session.Send(*e2e::KeyBytes("F10"));
  session.WaitUntil([&] { return session.Cursor() == e2e::Position{21, 2}; }, settings.timeout);
  char what[64];
  std::snprintf(what, sizeof what, "loopback, key to receive window at %d baud", settings.lineBaud);
  Report(what, "loopback", Summarise(samples), settings.loopbackSamples, figures);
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
  BenchRun run(settings);
  const bool withIni = BenchRun::WithIni(settings);
  std::cout << "startup_idle_bench: " << settings.binary << " on a " << settings.cols << "x"
            << settings.rows << (settings.kittyKeyboard ? " kitty" : " xterm") << " terminal in "
            << run.Dir().string() << ", "
            << (withIni ? "with " + settings.ini.string() : std::string("no stentor.INI"))
            << (run.OnLine() ? ", COM1 on " + run.OnLine()->Line().SlavePath() : std::string())
            << "\n";
  e2e::PtySession& session = run.Session();
  Figures figures;
  if (!MeasureStartup(session, settings, figures)) return 1;
  if (!MeasureIdle(session, settings, figures)) return 1;
  if (!SetSpeed(session, settings)) {
    std::cout << "row 2 never showed " << settings.lineBaud << " baud\n" << session.Dump();
    return 1;
  }
  MeasureEcho(session, settings, figures);
  MeasureLine(run, settings, figures);
  MeasureLoopback(session, settings, figures);
  MeasurePeakMemory(session, figures);
  MeasureExit(session, settings);
  if (settings.summary) figures.Print();
  return 0;
}

}  // namespace
}  // namespace stentor::bench

int main(int argc, char** argv) {
  const stentor::bench::Settings settings = stentor::bench::Parse(argc, argv);
  try {
    return stentor::bench::Run(settings);
  } catch (const std::exception& error) {
    std::cerr << "startup_idle_bench: " << error.what() << "\n";
    return 1;
  }
}
