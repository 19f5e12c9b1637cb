// The sound-card modem in real time, side by side with minimodem in the same run: a recording
// of minimodem's own RTTY (`minimodem --tx rtty`), received
// - by the real stentor binary with COM1 on `wav:` of the recording (it plays at its own pace),
// - by `minimodem --rx rtty -f /dev/stdin`, the recording written into its pipe at the
//   recording's rate, 20 ms of sound at a time,
// - by the real binary with COM1 on `audio:pulse`, and by `minimodem --rx rtty`, each
//   listening to a PulseAudio server of the bench's own (a null sink's monitor,
//   tests/e2e/pulse_server.h) into which the recording is played at its rate (paplay), at
//   the same time,
// each program's CPU from /proc over the recording's time, with its wake-ups (context
// switches); then, once the recording has ended, the CPU of the `wav:` program and of one
// whose port is absent (`wav:` of a missing file), which should both rest. The programs run
// in tmux windows of their own, as users run them. It measures; it checks nothing.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/wav_file.h"
#include "example_config.h"
#include "pulse_server.h"
#include "startup_idle_measures.h"
#include "temp_dir.h"
#include "tmux_program.h"

namespace stentor::bench {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration;
using namespace std::chrono_literals;

struct Settings {
  std::string binary = STENTOR_BINARY;
  std::filesystem::path ini = STENTOR_EXAMPLE_INI;
  double seconds = 60;  // of text in the recording, about
  int rate = 48000;     // minimodem's own rate
  double idleSeconds = 10;
  bool summary = false;
};

constexpr const char* kUsage =
    "usage: modem_realtime_bench [--binary PATH] [--ini PATH] [--seconds N] [--rate HZ]\n"
    "                            [--idle-seconds N] [--summary]\n";
constexpr double kCharactersPerSecond = 45.45 / 7.5;
constexpr int kRxFirstRow = 4;
constexpr int kRxLastRow = 14;
constexpr auto kScreenTimeout = 10s;
// After the recording: the program's second of silence that lets the last characters out.
constexpr auto kTail = 1500ms;

bool Parse(int argc, char** argv, Settings* settings) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--binary" && hasValue) {
      settings->binary = argv[++i];
    } else if (arg == "--ini" && hasValue) {
      settings->ini = argv[++i];
    } else if (arg == "--seconds" && hasValue) {
      settings->seconds = std::atof(argv[++i]);
    } else if (arg == "--rate" && hasValue) {
      settings->rate = std::atoi(argv[++i]);
    } else if (arg == "--idle-seconds" && hasValue) {
      settings->idleSeconds = std::atof(argv[++i]);
    } else if (arg == "--summary") {
      settings->summary = true;
    } else {
      return false;
    }
  }
  return settings->seconds > 0 && settings->rate >= 8000 && settings->idleSeconds >= 0;
}

// An ordinary contact's words over and over, about `seconds` of them at 45.45 baud.
std::string ContactText(double seconds) {
  static constexpr const char* kWords[] = {
      "CQ",    "DE",  "QZ7XT",    "QZ1ABC", "UR",   "RST", "599",   "NAME", "IS",
      "ALEX",  "QTH", "LAKEVIEW", "TNX",    "FER",  "QSO", "73",    "THE",  "QUICK",
      "BROWN", "FOX", "JUMPS",    "OVER",   "LAZY", "DOG", "12345", "K"};
  std::string text;
  const auto wanted = static_cast<std::size_t>(seconds * kCharactersPerSecond);
  for (std::size_t i = 0; text.size() < wanted; ++i) {
    text += kWords[(i * 7 + i / 26) % std::size(kWords)];
    text += (i % 12 == 11) ? "\n" : " ";
  }
  return text + "\n";
}

// Runs a shell command; its exit status.
int Shell(const std::string& command) {
  return std::system(command.c_str());
}

// A process of the bench's own (minimodem), ended with the bench; its standard input from
// `input` when given (a pipe's end), else /dev/null.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::filesystem::path& out, int input = -1,
        int other = -1, const std::string& pulseServer = "") {
    pid_ = ::fork();
    if (pid_ != 0) return;
    if (!pulseServer.empty()) ::setenv("PULSE_SERVER", pulseServer.c_str(), 1);
    if (input >= 0) {
      ::dup2(input, STDIN_FILENO);
      ::close(input);
    }
    if (other >= 0) ::close(other);
    if (std::freopen(out.c_str(), "w", stdout) == nullptr ||
        std::freopen("/dev/null", "w", stderr) == nullptr) {
      ::_exit(126);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// The recording's bytes written into a pipe at its own rate: the header at once, then a piece
// of kPipePiece of sound each time its moment comes, as a sound card hands it on.
constexpr auto kPipePiece = 20ms;
void PlayIntoPipe(const std::filesystem::path& recording, int rate, int fd) {
  const std::string bytes = e2e::ReadBytes(recording);
  constexpr std::size_t kHeader = 44;  // minimodem's WAV header: 16-bit mono PCM
  const auto piece = static_cast<std::size_t>(rate * 2 * kPipePiece.count() / 1000);
  const auto write = [fd](const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(fd, data, size);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  };
  if (!write(bytes.data(), std::min(kHeader, bytes.size()))) return;
  auto next = Clock::now();
  for (std::size_t at = kHeader; at < bytes.size(); at += piece) {
    next += kPipePiece;
    std::this_thread::sleep_until(next);
    if (!write(bytes.data() + at, std::min(piece, bytes.size() - at))) return;
  }
}

// Context switches of all the process's threads so far: how often it went to sleep and woke
// (voluntary) or was put aside (involuntary).
std::optional<long> Switches(pid_t pid) {
  long total = 0;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream in(task.path() / "status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        total += std::atol(line.c_str() + line.find(':') + 1);
      }
    }
  }
  if (error) return std::nullopt;
  return total;
}

// What a process used over a window: CPU seconds and context switches.
struct Usage {
  double cpu = 0.0;
  long switches = 0;
};
struct Sample {
  std::optional<double> cpu;
  std::optional<long> switches;
};
Sample Take(pid_t pid) {
  return {RunSeconds(pid), Switches(pid)};
}
std::optional<Usage> Between(const Sample& from, const Sample& to) {
  if (!from.cpu || !to.cpu || !from.switches || !to.switches) return std::nullopt;
  return Usage{*to.cpu - *from.cpu, *to.switches - *from.switches};
}

// The letters and figures of a text, in order (what a receive window or minimodem shows of
// it, spaces and line ends aside).
std::string Letters(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

// The receive window's text as tmux shows it.
std::string ReceiveWindow(const TmuxProgram& program) {
  std::string out;
  for (int row = kRxFirstRow; row <= kRxLastRow; ++row) out += program.Row(row) + "\n";
  return out;
}

// The longest run of the sent letters that the received ones hold, as a share of the sent:
// about the share decoded (the screen keeps the last rows only, so the tail is compared).
double ShareDecoded(const std::string& sent, const std::string& received) {
  if (received.empty() || sent.empty()) return 0.0;
  // Letters in order: the longest common subsequence would be exact; a greedy walk of the
  // received through the sent's tail is near enough for a figure that should be ~100 %.
  std::size_t matched = 0;
  std::size_t at = sent.size() > received.size() ? sent.size() - received.size() : 0;
  for (const char c : received) {
    const std::size_t found = sent.find(c, at);
    if (found == std::string::npos) continue;
    ++matched;
    at = found + 1;
  }
  return 100.0 * static_cast<double>(matched) /
         static_cast<double>(std::min(sent.size(), received.size()));
}

struct Program {
  std::string name;
  std::unique_ptr<TmuxProgram> program;
  std::unique_ptr<e2e::TempDir> dir;
};

std::unique_ptr<Program> StartProgram(const Settings& settings, const std::string& name,
                                      const std::string& com1) {
  auto run = std::make_unique<Program>();
  run->name = name;
  run->dir = std::make_unique<e2e::TempDir>("stentor-bench-modem");
  run->dir->WriteIni(e2e::WithValues(e2e::ReadBytes(settings.ini), {{"com1", com1}}));
  run->program = std::make_unique<TmuxProgram>(settings.binary, run->dir->Path(), 80, 25);
  if (!run->program->WaitForText(1, "Alt-X eXit", kScreenTimeout)) {
    throw std::runtime_error(name + ": no first screen:\n" + run->program->Screen());
  }
  return run;
}

double Percent(const Usage& usage, double seconds) {
  return 100.0 * usage.cpu / seconds;
}

void Report(const char* what, const std::optional<Usage>& usage, double seconds) {
  if (!usage) {
    std::printf("  %-34s gone before the end\n", what);
    return;
  }
  std::printf("  %-34s %6.3f %% of a core, %6.1f wake-ups a second\n", what,
              Percent(*usage, seconds), static_cast<double>(usage->switches) / seconds);
}

void Figure(const Settings& settings, const char* name, const std::optional<Usage>& usage,
            double seconds) {
  if (!settings.summary || !usage) return;
  std::printf("figure %s_cpu_percent %.3f\n", name, Percent(*usage, seconds));
  std::printf("figure %s_wakeups %.1f\n", name, static_cast<double>(usage->switches) / seconds);
}

int Run(const Settings& settings) {
  if (Shell("command -v minimodem >/dev/null 2>&1") != 0) {
    std::printf("modem in real time: not measured: minimodem is not installed\n");
    return 0;
  }
  e2e::TempDir work("stentor-bench-modem");
  const std::string text = ContactText(settings.seconds);
  work.Write("text.txt", text);
  const std::filesystem::path recording = work / "minimodem.wav";
  if (Shell("minimodem --tx rtty -M 2125 -S 2295 -R " + std::to_string(settings.rate) + " -f '" +
            recording.string() + "' < '" + (work / "text.txt").string() + "'") != 0) {
    std::printf("modem in real time: minimodem could not write the recording\n");
    return 1;
  }
  WavReader reader;
  std::string problem;
  if (!reader.Open(recording.string(), &problem)) {
    std::printf("modem in real time: %s\n", problem.c_str());
    return 1;
  }
  const duration<double> length(static_cast<double>(reader.Frames()) / reader.SampleRate());

  // A sound server each: a client that asks for a short latency (minimodem does) makes the
  // server hand every client of the source its audio in small pieces.
  e2e::PulseServer pulse;
  e2e::PulseServer pulseMini;
  const bool live = pulse.Start() && pulseMini.Start();
  if (live) {
    setenv("PULSE_SERVER", pulse.ServerString().c_str(), 1);
  } else {
    std::printf("(no sound server: %s; the sound device and minimodem on it not measured)\n",
                (pulse.Why() + pulseMini.Why()).c_str());
  }

  const auto absent = StartProgram(settings, "absent", "wav:" + (work / "none.wav").string());
  std::unique_ptr<Program> audio;
  std::unique_ptr<Child> pulsed;
  const std::vector<std::string> receive{
      "minimodem", "--rx", "rtty", "-M", "2125",
      "-S",        "2295", "-q",   "-R", std::to_string(settings.rate)};
  if (live) {
    audio = StartProgram(settings, "audio", "audio:pulse");
    pulsed =
        std::make_unique<Child>(receive, work / "pulsed.txt", -1, -1, pulseMini.ServerString());
    std::this_thread::sleep_for(500ms);  // minimodem's stream set up
  }
  // minimodem reading the recording from a pipe that the bench fills at the recording's rate.
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("no pipe");
  std::vector<std::string> piping(receive.begin(), receive.end() - 2);
  piping.insert(piping.end(), {"-f", "/dev/stdin"});
  auto piped = std::make_unique<Child>(piping, work / "piped.txt", pipeEnds[0], pipeEnds[1]);
  ::close(pipeEnds[0]);

  const auto wav = StartProgram(settings, "wav", "wav:" + recording.string());
  if (live && !(pulse.Play(recording) && pulseMini.Play(recording))) {
    std::printf("(paplay could not play the recording)\n");
  }
  std::thread player([&] {
    PlayIntoPipe(recording, settings.rate, pipeEnds[1]);
    ::close(pipeEnds[1]);
  });
  struct Watched {
    const char* what;
    const char* figure;
    pid_t pid;
    Sample from;
    std::optional<Usage> use;
  };
  std::vector<Watched> watched{
      {"stentor, com1=wav: of it", "modem_wav", wav->program->ProgramPid(), {}, {}},
      {"minimodem --rx rtty, piped", "modem_minimodem", piped->Pid(), {}, {}}};
  if (audio) {
    watched.push_back(
        {"stentor, com1=audio:pulse", "modem_audio", audio->program->ProgramPid(), {}, {}});
    watched.push_back(
        {"minimodem --rx rtty, PulseAudio", "modem_minimodem_pulse", pulsed->Pid(), {}, {}});
  }
  for (Watched& w : watched) w.from = Take(w.pid);
  const auto start = Clock::now();
  std::this_thread::sleep_for(length + kTail);
  const double seconds = duration<double>(Clock::now() - start).count();
  for (Watched& w : watched) w.use = Between(w.from, Take(w.pid));
  player.join();

  // The recording has ended: the wav: program and the one whose port is absent rest.
  const Sample restFrom = Take(wav->program->ProgramPid());
  const Sample absentFrom = Take(absent->program->ProgramPid());
  const auto restStart = Clock::now();
  std::this_thread::sleep_for(duration<double>(settings.idleSeconds));
  const double restSeconds = duration<double>(Clock::now() - restStart).count();
  const auto restUse = Between(restFrom, Take(wav->program->ProgramPid()));
  const auto absentUse = Between(absentFrom, Take(absent->program->ProgramPid()));

  const std::string sent = Letters(text);
  const std::vector<std::string> decoded{Letters(ReceiveWindow(*wav->program)),
                                         Letters(work.Read("piped.txt").value_or("")),
                                         audio ? Letters(ReceiveWindow(*audio->program)) : "",
                                         Letters(work.Read("pulsed.txt").value_or(""))};
  std::printf("modem in real time: %.1f s of minimodem's RTTY (%zu characters) at %d Hz\n",
              length.count(), text.size(), settings.rate);
  for (std::size_t i = 0; i < watched.size(); ++i) {
    Report(watched[i].what, watched[i].use, seconds);
    std::printf("    decoded: %.1f %% of the letters\n", ShareDecoded(sent, decoded[i]));
    Figure(settings, watched[i].figure, watched[i].use, seconds);
  }
  std::printf("after the recording, %.0f s:\n", restSeconds);
  Report("stentor, com1=wav: ended", restUse, restSeconds);
  Report("stentor, port absent", absentUse, restSeconds);
  Figure(settings, "modem_ended", restUse, restSeconds);
  Figure(settings, "modem_absent", absentUse, restSeconds);
  return 0;
}

}  // namespace
}  // namespace stentor::bench

int main(int argc, char** argv) {
  stentor::bench::Settings settings;
  if (!stentor::bench::Parse(argc, argv, &settings)) {
    std::fputs(stentor::bench::kUsage, stderr);
    return 2;
  }
  try {
    return stentor::bench::Run(settings);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "modem_realtime_bench: %s\n", error.what());
    return 1;
  }
}
