// Loading a 100,000-record ADIF log: the real binary's start to its first full screen and its
// peak memory with such a log and with none, in a pty through the end-to-end harness
// ("program" rows); and the log's reading into the worked-before index alone, in this
// process ("unit" rows). A plain program: bench/run_all.sh runs it; by hand:
//
//   build/default/bench/adif_load_bench [--records N] [--starts N]
//
// Prints what it measured, then "figure NAME VALUE" lines for the table.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "contactlog/contact_log.h"
#include "example_config.h"
#include "pty_session.h"
#include "startup_idle_measures.h"
#include "stentor_binary.h"
#include "temp_dir.h"

namespace stentor::bench {
namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// A log of calls of two letters, a digit and three letters, nearly all of them distinct (the
// index's worst case), on the HF bands, each record as the program writes it.
std::string MakeLog(int records) {
  static constexpr const char* kBands[] = {"80m", "40m", "20m", "15m", "10m"};
  static constexpr const char* kFreqs[] = {"3.580000", "7.040000", "14.083000", "21.080000",
                                           "28.080000"};
  std::string text =
      "Stentor contact log\r\n<ADIF_VER:5>3.1.4 <PROGRAMID:7>Stentor <PROGRAMVERSION:5>0.1.0 "
      "<CREATED_TIMESTAMP:15>20200101 000000 <EOH>\r\n";
  unsigned seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int i = 0; i < records; ++i) {
    char call[8];
    const unsigned n = next() * 32768u + next();
    std::snprintf(call, sizeof call, "%c%c%u%c%c%c", 'K' + n % 12, 'A' + n / 12 % 26,
                  n / 312 % 10, 'A' + n / 3120 % 26, 'A' + n / 81120 % 26, 'A' + n / 2109120 % 26);
    const int band = static_cast<int>(next() % 5);
    char record[512];
    std::snprintf(record, sizeof record,
                  "<CALL:%zu>%s <QSO_DATE:8>2%03d%02d%02d <TIME_ON:6>%02d%02d00 <QSO_DATE_OFF:8>"
                  "2%03d%02d%02d <TIME_OFF:6>%02d%02d30 <BAND:%zu>%s <FREQ:%zu>%s <MODE:4>RTTY "
                  "<RST_SENT:3>599 <RST_RCVD:3>599 <STX:%zu>%d <NAME:4>ALEX <QTH:6>MOSCOW "
                  "<STATION_CALLSIGN:5>QZ7XT <MY_GRIDSQUARE:6>KO85TS <TX_PWR:3>100 <EOR>\r\n",
                  std::strlen(call), call, 20 + i / 40000, 1 + i / 3000 % 12, 1 + i / 100 % 28,
                  i / 60 % 24, i % 60, 20 + i / 40000, 1 + i / 3000 % 12, 1 + i / 100 % 28,
                  i / 60 % 24, i % 60, std::strlen(kBands[band]), kBands[band],
                  std::strlen(kFreqs[band]), kFreqs[band], std::to_string(i + 1).size(), i + 1);
    text += record;
  }
  return text;
}

struct Start {
  double firstScreenMs = 0;
  long peakKb = 0;
};

// One start of the real binary in a fresh directory with the ready configuration and, when
// given, the log; nothing when the screen did not come.
std::optional<Start> StartProgram(const std::string* log) {
  e2e::TempDir dir("stentor-bench-adif");
  dir.WriteIni(e2e::ReadBytes(STENTOR_EXAMPLE_INI));
  if (log != nullptr) dir.Write("stentor.adi", *log);
  e2e::PtySession session(e2e::StentorOptions(dir.Path()));
  const bool ready = session.WaitUntil(
      [&] {
        return session.Text(25, 1, 21) == "  F1-DXcall F2-MyCall" &&
               session.Cursor() == e2e::Position{21, 2};
      },
      std::chrono::seconds(30));
  if (!ready) {
    std::printf("no full screen:\n%s\n", session.Dump().c_str());
    return std::nullopt;
  }
  Start start;
  start.firstScreenMs = Milliseconds(Clock::now() - session.StartTime());
  start.peakKb = PeakMemoryKb(session.Pid()).value_or(0);
  session.Send(e2e::keys::Alt('x'));
  session.WaitForExit();
  return start;
}

// The slowest of the starts and the largest peak.
std::optional<Start> Worst(const std::string* log, int starts) {
  Start worst;
  for (int i = 0; i < starts; ++i) {
    const std::optional<Start> start = StartProgram(log);
    if (!start) return std::nullopt;
    worst.firstScreenMs = std::max(worst.firstScreenMs, start->firstScreenMs);
    worst.peakKb = std::max(worst.peakKb, start->peakKb);
  }
  return worst;
}

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

int Run(int records, int starts) {
  const std::string log = MakeLog(records);
  std::printf("log: %d records, %.1f MB\n", records, static_cast<double>(log.size()) / 1048576);

  const e2e::TempDir dir("stentor-bench-adif-unit");
  dir.Write("stentor.adi", log);
  double unitMs = 1e9;
  long unitKb = 0;
  std::size_t calls = 0;
  for (int i = 0; i < 5; ++i) {
    const long before = ResidentKb();
    const auto t0 = Clock::now();
    ContactLog contacts(dir / "stentor.adi", 1);
    std::string problem;
    if (!contacts.Load(&problem)) {
      std::printf("unit load failed: %s\n", problem.c_str());
      return 1;
    }
    unitMs = std::min(unitMs, Milliseconds(Clock::now() - t0));
    unitKb = std::max(unitKb, ResidentKb() - before);
    calls = contacts.Worked().Size();
  }
  std::printf("unit: read and indexed in %.1f ms (the fastest of 5), %zu calls, %ld kB more "
              "resident\n",
              unitMs, calls, unitKb);

  const std::optional<Start> none = Worst(nullptr, starts);
  const std::optional<Start> full = Worst(&log, starts);
  if (!none || !full) return 1;
  std::printf("program, no log: first full screen %.1f ms, peak memory %ld kB\n",
              none->firstScreenMs, none->peakKb);
  std::printf("program, %d records: first full screen %.1f ms, peak memory %ld kB (slowest of "
              "%d starts)\n",
              records, full->firstScreenMs, full->peakKb, starts);
  std::printf("figure adif_records %d\n", records);
  std::printf("figure adif_file_mb %.2f\n", static_cast<double>(log.size()) / 1048576);
  std::printf("figure adif_unit_load_ms %.2f\n", unitMs);
  std::printf("figure adif_unit_kb %ld\n", unitKb);
  std::printf("figure adif_first_screen_ms %.2f\n", full->firstScreenMs);
  std::printf("figure adif_first_screen_none_ms %.2f\n", none->firstScreenMs);
  std::printf("figure adif_peak_kb %ld\n", full->peakKb);
  std::printf("figure adif_peak_none_kb %ld\n", none->peakKb);
  return 0;
}

}  // namespace
}  // namespace stentor::bench

int main(int argc, char** argv) {
  int records = 100'000;
  int starts = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--records") records = std::stoi(argv[i + 1]);
    if (option == "--starts") starts = std::stoi(argv[i + 1]);
  }
  return stentor::bench::Run(records, std::max(1, starts));
}
