// The running program receiving: the real stentor binary with COM1 on a pseudo-terminal that
// this bench plays as the far station, paced at the line's rate (or as fast as the program
// takes it), and what that costs: the program's CPU per received character from /proc, side
// by side with the terminal that displays it (a tmux server, with --host tmux), how long
// each character takes to reach the screen, and what arrived. It measures; it checks nothing.
// See README.md.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "example_config.h"
#include "far_station_text.h"
#include "frame_floor.h"
#include "key_names.h"
#include "key_sequences.h"
#include "line_pty.h"
#include "platform/device.h"
#include "program_on_line.h"
#include "screen_lag.h"
#include "startup_idle_measures.h"
#include "temp_dir.h"
#include "tmux_program.h"

namespace stentor::bench {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration;
using std::chrono::milliseconds;

struct Settings {
  std::string binary = STENTOR_BINARY;
  std::filesystem::path ini = STENTOR_EXAMPLE_INI;
  int lineBaud = 1200;  // 45 or 1200: Baudot 5N1.5; 115200: 8N1 in ASCII mode
  double seconds = 10;  // how long the far station sends
  bool flood = false;   // the ceiling: faster and faster on the 8-bit line until bytes are lost
  bool tmux = false;    // the program in a tmux server rather than the bench's own terminal
  bool floor = false;   // and then the machine's floor for a frame (1200 baud)
  bool summary = false;
  milliseconds timeout{10000};
};

constexpr const char* kUsage =
    "usage: receive_cost_bench [--binary PATH] [--ini PATH] [--line-baud 45|1200|115200]\n"
    "                          [--seconds N] [--ceiling] [--host vterm|tmux] [--floor]\n"
    "                          [--summary]\n";

// Rows of the receive window's text, and status row 2's speed field.
constexpr int kRxFirstRow = 4;
constexpr int kRxLastRow = 14;

// Bits a character takes on the line: start, 5 data, 1.5 stop in Baudot; a far station at
// 115200 baud sends 8N1's 10 bits a byte (Baudot codes still: the program, at its fastest
// rate of 1200 baud, takes them at its own line's character time and the rest wait).
double BitsPerCharacter(int baud) {
  return baud == 115200 ? 10.0 : 7.5;
}

[[noreturn]] void Usage(std::string_view problem) {
  std::cerr << "receive_cost_bench: " << problem << "\n" << kUsage;
  std::exit(2);
}

Settings Parse(int argc, char** argv) {
  Settings s;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--ceiling" || option == "--summary" || option == "--floor") {
      (option == "--ceiling" ? s.flood : option == "--floor" ? s.floor : s.summary) = true;
      continue;
    }
    if (i + 1 >= argc) Usage("missing value after " + std::string(option));
    const std::string value = argv[++i];
    if (option == "--binary") {
      s.binary = value;
    } else if (option == "--ini") {
      s.ini = value;
    } else if (option == "--line-baud") {
      s.lineBaud = std::atoi(value.c_str());
      if (s.lineBaud != 45 && s.lineBaud != 1200 && s.lineBaud != 115200) {
        Usage("--line-baud wants 45, 1200 or 115200");
      }
    } else if (option == "--seconds") {
      s.seconds = std::atof(value.c_str());
      if (s.seconds <= 0) Usage("--seconds wants a positive number");
    } else if (option == "--host") {
      if (value != "vterm" && value != "tmux") Usage("--host wants vterm or tmux");
      s.tmux = value == "tmux";
    } else {
      Usage("unknown option " + std::string(option));
    }
  }
  if (s.flood) s.lineBaud = 1200;
  if (s.floor && (s.flood || s.lineBaud != 1200)) Usage("--floor is for --line-baud 1200");
  return s;
}

// Where the program runs: the bench's own terminal (libvterm, the screen read after every
// piece of output) or a tmux window.
class Host {
 public:
  virtual ~Host() = default;
  virtual pid_t ProgramPid() const = 0;
  virtual std::optional<pid_t> PeerPid() const { return std::nullopt; }
  virtual e2e::LinePty& Line() = 0;
  // Keeps the program's output flowing until the moment; `observe` after each piece.
  virtual void WaitUntil(Clock::time_point until) = 0;
  virtual bool WaitForScreenText(const std::string& text) = 0;
  virtual bool WaitForRowText(int row, const std::string& text) = 0;
  virtual void PressKey(std::string_view vtermBytes, const std::string& tmuxName) = 0;
  virtual std::string RxText() = 0;
  virtual std::string Dump() = 0;
  // Alt-X, and the program's end.
  virtual void Quit() = 0;
  virtual const std::filesystem::path& Dir() const = 0;
};

class VtermHost final : public Host {
 public:
  VtermHost(const Settings& s, std::optional<ScreenLag>* lag)
      : run_(s.binary, e2e::ReadBytes(s.ini)), lag_(lag), timeout_(s.timeout) {
    if (!run_.FirstScreen()) throw std::runtime_error("no first screen:\n" + run_.Session().Dump());
  }
  pid_t ProgramPid() const override { return const_cast<VtermHost*>(this)->run_.Session().Pid(); }
  e2e::LinePty& Line() override { return run_.Line(); }
  void WaitUntil(Clock::time_point until) override {
    e2e::PtySession& s = run_.Session();
    const auto left = std::chrono::ceil<milliseconds>(until - Clock::now());
    s.WaitUntil(
        [&] {
          Observe();
          return Clock::now() >= until;
        },
        std::max(left, milliseconds(0)));
  }
  bool WaitForScreenText(const std::string& text) override {
    return run_.Session().WaitUntil(
        [&] {
          Observe();
          return RxText().find(text) != std::string::npos;
        },
        timeout_);
  }
  bool WaitForRowText(int row, const std::string& text) override {
    return run_.Session().WaitForText(row, text, timeout_);
  }
  void PressKey(std::string_view bytes, const std::string&) override { run_.Session().Send(bytes); }
  // The receive window's cursor once the program has taken everything sent so far.
  std::optional<e2e::Position> SettledCursor() {
    if (!run_.Barrier()) return std::nullopt;
    return run_.Session().Cursor();
  }
  std::string RxText() override {
    std::string text;
    for (int row = kRxFirstRow; row <= kRxLastRow; ++row)
      text += run_.Session().RowText(row) + "\n";
    return text;
  }
  const std::filesystem::path& Dir() const override { return run_.Dir().Path(); }
  std::string Dump() override { return run_.Session().Dump(); }
  void Quit() override {
    run_.Session().Send(e2e::keys::Alt('x'));
    run_.Session().WaitForExit(timeout_);
  }
  e2e::PtySession& Session() { return run_.Session(); }

 private:
  void Observe() {
    if (!lag_->has_value()) return;
    const e2e::Position cursor = run_.Session().Cursor();
    if (cursor.row >= kRxFirstRow && cursor.row <= kRxLastRow) {
      (*lag_)->Observe(cursor.row, cursor.col, Clock::now());
    }
  }

  e2e::ProgramOnLine run_;
  std::optional<ScreenLag>* lag_;
  milliseconds timeout_;
};

class TmuxHost final : public Host {
 public:
  explicit TmuxHost(const Settings& s) : dir_("stentor-bench") {
    dir_.WriteIni(e2e::WithValues(e2e::ReadBytes(s.ini), {{"com1", line_.SlavePath()}}));
    tmux_.emplace(std::filesystem::absolute(s.binary).string(), dir_.Path(), 80, 25);
    if (!tmux_->WaitForText(1, "Alt-X eXit", s.timeout)) {
      throw std::runtime_error("no first screen in tmux:\n" + tmux_->Screen());
    }
  }
  pid_t ProgramPid() const override { return tmux_->ProgramPid(); }
  std::optional<pid_t> PeerPid() const override { return tmux_->ServerPid(); }
  e2e::LinePty& Line() override { return line_; }
  void WaitUntil(Clock::time_point until) override {
    line_.Drain();
    std::this_thread::sleep_until(until);
  }
  bool WaitForScreenText(const std::string& text) override {
    const auto until = Clock::now() + milliseconds(10000);
    while (Clock::now() < until) {
      if (RxText().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(milliseconds(5));
    }
    return false;
  }
  bool WaitForRowText(int row, const std::string& text) override {
    return tmux_->WaitForText(row, text, milliseconds(10000));
  }
  void PressKey(std::string_view, const std::string& name) override { tmux_->SendKeys(name); }
  std::string RxText() override {
    std::string text;
    for (int row = kRxFirstRow; row <= kRxLastRow; ++row) text += tmux_->Row(row) + "\n";
    return text;
  }
  const std::filesystem::path& Dir() const override { return dir_.Path(); }
  std::string Dump() override { return tmux_->Screen(); }
  void Quit() override {
    tmux_->SendKeys("M-x");
    const auto until = Clock::now() + milliseconds(10000);
    while (::kill(tmux_->ProgramPid(), 0) == 0 && Clock::now() < until) {
      std::this_thread::sleep_for(milliseconds(5));
    }
  }

 private:
  e2e::LinePty line_;
  e2e::TempDir dir_;
  std::optional<TmuxProgram> tmux_;
};

void Figure(const Settings& s, const std::string& name, double value) {
  if (s.summary) std::printf("figure %s %.4g\n", name.c_str(), value);
}

// The line's rate: Ctrl-F6 for 1200 baud, the program's fastest, also for a far station at
// 115200 baud.
bool SetUpLine(Host& host, int baud) {
  if (baud == 45) return true;
  host.PressKey(*e2e::KeyBytes("Ctrl-F6"), "C-F6");
  return host.WaitForRowText(2, "COM1:1200");
}

// A first line received, so that the paced text starts on a stamped line.
bool WarmUp(Host& host) {
  const std::string bytes = "\x1f\x0a\x15\x08\x02";  // LTRS R Y CR LF
  host.Line().Write(bytes);
  return host.WaitForScreenText("RY");
}

struct CpuReading {
  double program = 0;
  std::optional<double> peer;
};

CpuReading ReadCpu(const Host& host) {
  CpuReading reading;
  reading.program = RunSeconds(host.ProgramPid()).value_or(0);
  if (const auto peer = host.PeerPid()) reading.peer = RunSeconds(*peer);
  return reading;
}

// Writes the bytes, each when its time comes at the rate (bytes per second), until they are
// all written or their time is over (a line that takes them no faster than its own rate);
// with rate 0, as fast as the line takes them. Returns the count written.
std::size_t Send(Host& host, const std::vector<FarByte>& bytes, double rate, ScreenLag* lag) {
  const int fd = host.Line().MasterFd();
  const auto start = Clock::now();
  const double seconds = rate > 0 ? static_cast<double>(bytes.size()) / rate : 0;
  const auto end = start + std::chrono::duration_cast<Clock::duration>(duration<double>(seconds));
  std::size_t next = 0;
  std::string chunk;
  while (next < bytes.size() && (rate == 0 || Clock::now() < end)) {
    const auto now = Clock::now();
    std::size_t due = bytes.size();
    if (rate > 0) {
      const double elapsed = duration<double>(now - start).count();
      due = std::min(bytes.size(), static_cast<std::size_t>(elapsed * rate) + 1);
    }
    chunk.clear();
    for (std::size_t i = next; i < due && chunk.size() < 4096; ++i) chunk += bytes[i].byte;
    const ssize_t written = chunk.empty() ? 0 : ::write(fd, chunk.data(), chunk.size());
    for (ssize_t i = 0; i < written; ++i) {
      if (lag != nullptr) lag->Written(next + static_cast<std::size_t>(i), now);
    }
    if (written > 0) next += static_cast<std::size_t>(written);
    const auto nextTime = rate > 0 ? start + std::chrono::duration_cast<Clock::duration>(
                                                 duration<double>(static_cast<double>(next) / rate))
                                   : now + milliseconds(1);
    host.WaitUntil(written < static_cast<ssize_t>(chunk.size()) ? now + milliseconds(1) : nextTime);
  }
  return next;
}

std::size_t CountLetters(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
}

void ReportLag(const Settings& s, const ScreenLag& lag) {
  std::vector<std::chrono::nanoseconds> samples;
  for (const auto& l : lag.Lags())
    samples.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(l));
  const LatencySummary summary = Summarise(samples);
  const auto worst = samples.empty() ? std::chrono::nanoseconds(0)
                                     : *std::max_element(samples.begin(), samples.end());
  const auto ms = [](std::chrono::nanoseconds t) {
    return duration<double, std::milli>(t).count();
  };
  std::printf(
      "arrival to screen: median %.2f ms, 99th percentile %.2f ms, worst %.2f ms over %zu "
      "characters; %zu never seen\n",
      ms(summary.median), ms(summary.p99), ms(worst), summary.samples, lag.Unseen());
  Figure(s, "screen_lag_median_ms", ms(summary.median));
  Figure(s, "screen_lag_p99_ms", ms(summary.p99));
  Figure(s, "screen_lag_max_ms", ms(worst));
  Figure(s, "screen_lag_unseen", static_cast<double>(lag.Unseen()));
}

// The same rate and time through a bare loop that only waits, reads the line and writes a
// frame, once a frame: the least the program's way of waking can cost on this machine.
void ReportFloor(const Settings& s, double rate) {
  const FrameFloor floor = MeasureFrameFloor(duration<double>(s.seconds), rate, kFrameInterval);
  const double perCharacter = 1e6 * floor.cpuSeconds / std::max(floor.bytes, 1.0);
  std::printf(
      "the floor (unit: a bare loop, one wait, one line read and one terminal write a %ld ms "
      "frame, %.0f wakes, %.0f bytes) used %.3f s, %.1f us a character, %.2f %% of a core\n",
      static_cast<long>(kFrameInterval / 1000), floor.wakes, floor.bytes, floor.cpuSeconds,
      perCharacter, 100 * floor.cpuSeconds / s.seconds);
  Figure(s, "floor_us_per_char", perCharacter);
}

// The far station's text, paced, and its cost.
int RunPaced(const Settings& s, Host& host, VtermHost* vterm, std::optional<ScreenLag>& lag,
             const std::vector<FarByte>& bytes) {
  const double rate = s.lineBaud / BitsPerCharacter(s.lineBaud);
  const bool keepsUp = s.lineBaud != 115200;  // else most of the bytes wait on the line
  if (vterm != nullptr && keepsUp) {
    const std::optional<e2e::Position> cursor = vterm->SettledCursor();
    if (!cursor) throw std::runtime_error("the program took nothing from the line");
    lag.emplace(bytes, cursor->row, cursor->col);
  }
  const CpuReading before = ReadCpu(host);
  const auto start = Clock::now();
  const std::size_t written = Send(host, bytes, rate, lag ? &*lag : nullptr);
  const double wall = duration<double>(Clock::now() - start).count();
  host.WaitUntil(Clock::now() + milliseconds(200));
  const CpuReading after = ReadCpu(host);
  const double cpu = after.program - before.program;
  const double taken = static_cast<double>(written);
  const double perByte = 1e6 * cpu / taken;
  std::printf(
      "%zu of %zu bytes written at %d baud (%.1f a second) over %.1f s: the program used "
      "%.3f s of CPU, %.2f %% of a core",
      written, bytes.size(), s.lineBaud, rate, wall, cpu, 100 * cpu / wall);
  if (keepsUp) std::printf(", %.1f us a character", perByte);
  std::printf("\n");
  if (keepsUp) Figure(s, "rx_us_per_char", perByte);
  Figure(s, "rx_cpu_percent", 100 * cpu / wall);
  if (before.peer && after.peer) {
    const double peer = *after.peer - *before.peer;
    std::printf(
        "the tmux server displaying it used %.3f s, %.1f us a character, %.2f %% of a core\n", peer,
        1e6 * peer / taken, 100 * peer / wall);
    Figure(s, "peer_us_per_char", 1e6 * peer / taken);
    Figure(s, "peer_cpu_percent", 100 * peer / wall);
  }
  if (lag) ReportLag(s, *lag);
  if (s.floor) ReportFloor(s, rate);
  return 0;
}

// The log's text, or nothing.
std::string LogText(const Host& host) {
  try {
    return e2e::ReadBytes(host.Dir() / "RTTYLOG.txt");
  } catch (const std::exception&) {
    return {};
  }
}

// The ceiling: the line at the program's fastest rate (1200 baud) flooded with the log on:
// how fast the program takes the bytes, and whether every letter reaches the log. It takes
// them at the line's character time (160 a second); a faster far station fills the device's
// buffer, and nothing is dropped on the way to the screen and the log.
int RunCeiling(const Settings& s, Host& host) {
  host.PressKey(*e2e::KeyBytes("F9"), "F9");
  if (!host.WaitForRowText(1, "LogOff")) throw std::runtime_error("the log did not come on");
  std::vector<FarByte> bytes = FarStationBytes(static_cast<std::size_t>(160 * s.seconds), false);
  for (const FarByte& b : FarStationText(" QQQQ\r\n")) bytes.push_back(b);
  const CpuReading before = ReadCpu(host);
  const auto start = Clock::now();
  Send(host, bytes, 0, nullptr);
  const bool ended = host.WaitForScreenText("QQQQ");
  const double wall = duration<double>(Clock::now() - start).count();
  const double cpu = ReadCpu(host).program - before.program;
  host.PressKey(*e2e::KeyBytes("F9"), "F9");
  if (!host.WaitForRowText(1, "LogOn")) throw std::runtime_error("the log did not go off");
  std::string sent;
  for (const FarByte& b : bytes) sent += b.shown;
  const std::size_t logged = CountLetters(LogText(host));
  const std::size_t lost = CountLetters(sent) - std::min(CountLetters(sent), logged);
  const double rate = static_cast<double>(bytes.size()) / wall;
  std::printf(
      "%zu bytes at once on the line at 1200 baud: %s after %.2f s, %.0f bytes a "
      "second, %zu letters missing from the log, %.1f us of CPU a byte\n",
      bytes.size(), ended ? "all shown" : "NOT all shown", wall, rate, lost,
      1e6 * cpu / static_cast<double>(bytes.size()));
  if (!ended) std::cout << host.Dump();
  if (ended) Figure(s, "ceiling_bytes_per_second", rate);
  Figure(s, "ceiling_lost", static_cast<double>(lost));
  return ended ? 0 : 1;
}

int Run(const Settings& s) {
  const double rate = s.lineBaud / BitsPerCharacter(s.lineBaud);
  const auto count = static_cast<std::size_t>(s.seconds * rate);
  const std::vector<FarByte> bytes = FarStationBytes(count, false);
  std::optional<ScreenLag> lag;
  std::unique_ptr<Host> host;
  VtermHost* vterm = nullptr;
  if (s.tmux) {
    host = std::make_unique<TmuxHost>(s);
  } else {
    auto own = std::make_unique<VtermHost>(s, &lag);
    vterm = own.get();
    host = std::move(own);
  }
  std::cout << "receive_cost_bench: " << s.binary << (s.tmux ? " in tmux" : " in a libvterm pty")
            << " (pid " << host->ProgramPid() << "), COM1 on " << host->Line().SlavePath()
            << std::endl;
  if (!SetUpLine(*host, s.lineBaud) || !WarmUp(*host)) {
    throw std::runtime_error("the program did not take the line's settings and first bytes");
  }
  const int result = s.flood ? RunCeiling(s, *host) : RunPaced(s, *host, vterm, lag, bytes);
  host->Quit();
  return result;
}

}  // namespace
}  // namespace stentor::bench

int main(int argc, char** argv) {
  const stentor::bench::Settings settings = stentor::bench::Parse(argc, argv);
  try {
    return stentor::bench::Run(settings);
  } catch (const std::exception& error) {
    std::cerr << "receive_cost_bench: " << error.what() << "\n";
    return 1;
  }
}
