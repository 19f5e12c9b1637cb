// The sound-card modem on the program's own receive path, side by side with minimodem: a
// made-up RTTY contact of 1500 characters (calls, reports, serial numbers, figures after
// spaces), sent by minimodem's `--tx rtty` (45.45 baud, its own shifts: no LTRS after a space)
// and by our transmitter's encoding at the UART's 45.00 baud (FIGS again after every space),
// tones 2125 and 2295 Hz at 8000 Hz; each condition of the HF path applied, white Gaussian
// noise added (SNR in 3000 Hz, fixed seeds); each file decoded by `stentor --decode`'s chain
// (the same library call: the modem line, the UART at 45 baud, the ring, the teleprinter's
// receiver with unshift on space, as the README sets it up) and by
// `minimodem --rx rtty -M 2125 -S 2295 -f FILE`. A plain program; docs/modem.md says how to
// run it.

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio/wav_file.h"
#include "decode/decode_recording.h"
#include "modem/afsk_tones.h"
#include "modem_bench_channel.h"
#include "modem_bench_process.h"
#include "modem_bench_score.h"
#include "modem_bench_signal.h"
#include "modem_bench_text.h"
#include "teleprinter/baudot_lookup.h"

namespace stentor::bench {
namespace {

constexpr double kDefaultRate = 8000.0;
constexpr double kUartBaud = 45.0;
// Peak of the signal at 8000 Hz, so noise at -15 dB does not clip; at a higher rate lower, so
// that the noise over the wider band does not either.
constexpr double kLevel = 0.05;
constexpr double kPadSeconds = 3.0;     // noise alone before and after the signal
constexpr double kNoiseSeconds = 20.0;  // the noise-only file
constexpr std::size_t kTextLength = 1500;
constexpr double kNoNoise = 99.0;  // an SNR from which on no noise is added: the clean signal

using Channel = std::function<std::vector<float>(const std::vector<float>& clean, double power)>;
using AfterNoise = std::function<void(std::vector<float>& noisy, double power, std::uint64_t seed)>;

struct Condition {
  std::string name;
  Channel path;     // what the HF path does to the signal
  AfterNoise also;  // added with the noise
  bool noiseAlone = false;
  bool secondSignal = false;  // another station's signal added
};

std::vector<float> AsIs(const std::vector<float>& clean, double) {
  return clean;
}

Condition CarrierCondition(double carrier, double aboveDb, double rate) {
  return {"a steady carrier " + std::string(aboveDb > 0.0 ? "10 dB above" : "as strong as") +
              " the signal at " + std::to_string(static_cast<int>(carrier)) + " Hz",
          AsIs, [carrier, aboveDb, rate](std::vector<float>& x, double power, std::uint64_t) {
            AddCarrier(x, rate, carrier, std::pow(10.0, aboveDb / 10.0) * power);
          }};
}

std::vector<Condition> Conditions(std::uint64_t seeds, double rate) {
  std::vector<Condition> all;
  all.push_back({"white noise", AsIs, {}, true});
  all.push_back({"100 Hz off tune",
                 [rate](const std::vector<float>& x, double) {
                   return Shifted(x, rate, [](double) { return 100.0; });
                 },
                 {}});
  all.push_back({"drift of 1 Hz/s (a triangle from -60 to +60 Hz and back, 240 s a period)",
                 [rate](const std::vector<float>& x, double) {
                   return Shifted(x, rate, [](double t) {
                     const double phase = std::fmod(t, 240.0);
                     return phase < 120.0 ? -60.0 + phase : 180.0 - phase;
                   });
                 },
                 {}});
  for (const double carrier : {2025.0, 2210.0, 2395.0}) {
    all.push_back({"a steady carrier 10 dB above the signal at " +
                       std::to_string(static_cast<int>(carrier)) + " Hz",
                   AsIs, [carrier, rate](std::vector<float>& x, double power, std::uint64_t) {
                     AddCarrier(x, rate, carrier, 10.0 * power);
                   }});
  }
  all.push_back({"selective fading: two Rayleigh paths, 1 Hz Doppler spread, 2 ms apart",
                 [seeds, rate](const std::vector<float>& x, double) {
                   return Watterson(x, rate, 1.0, 0.002, 11 + seeds);
                 },
                 {}});
  all.push_back({"selective fading: two Rayleigh paths, 0.5 Hz Doppler spread, 1 ms apart",
                 [seeds, rate](const std::vector<float>& x, double) {
                   return Watterson(x, rate, 0.5, 0.001, 12 + seeds);
                 },
                 {}});
  all.push_back({"impulse noise: 2 ms bursts 20 dB above the signal, 2 a second", AsIs,
                 [rate](std::vector<float>& x, double power, std::uint64_t seed) {
                   AddImpulses(x, rate, power, 20.0, 2.0, 0.002, seed);
                 }});
  all.push_back(
      {"a second RTTY signal 250 Hz up (2375/2545 Hz), 6 dB weaker", AsIs, {}, false, true});
  // More carriers after the first tables, so that their numbers stay: 60 Hz outside the tones,
  // and one as strong as the signal halfway between them.
  for (const auto& [carrier, aboveDb] : {std::pair{2065.0, 10.0}, {2355.0, 10.0}, {2210.0, 0.0}}) {
    all.push_back(CarrierCondition(carrier, aboveDb, rate));
  }
  return all;
}

double CpuNow() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Line ends are left out of the comparison: minimodem sends a bare LF, which the receive window
// (as a teleprinter) does not show as a new line, and its decoder prints both.
std::string WithoutLineEnds(std::string text) {
  std::erase(text, '\r');
  std::erase(text, '\n');
  return text;
}

void Write(const std::string& path, std::span<const float> samples, double rate) {
  WavWriter writer;
  std::string problem;
  if (!writer.Open(path, static_cast<int>(rate), &problem) || !writer.Write(samples, &problem)) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::exit(1);
  }
}

std::vector<float> Read(const std::string& path) {
  WavReader reader;
  std::string problem;
  std::vector<float> samples;
  if (!reader.Open(path, &problem)) return samples;
  std::vector<float> block(4096);
  while (const std::size_t got = reader.Read(block)) {
    samples.insert(samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
  }
  return samples;
}

struct Decoded {
  std::string text;
  double cpuSeconds = 0.0;
};

Decoded DecodeOurs(const std::string& path, const std::filesystem::path& folder) {
  const double start = CpuNow();
  Decoded decoded;
  DecodeOptions options;
  options.file = path;
  options.baud = static_cast<int>(kUartBaud);
  options.unshift = true;
  std::string problem;
  DecodeRecording(
      options, folder, [&](std::string_view text) { decoded.text += text; }, &problem);
  decoded.cpuSeconds = CpuNow() - start;
  return decoded;
}

Decoded DecodeMinimodem(const std::string& path) {
  const ProcessResult result =
      RunProcess({"minimodem", "--rx", "rtty", "-M", "2125", "-S", "2295", "-f", path}, "");
  return {result.output, result.cpuSeconds};
}

// The codes as the program's transmitter sends the text: each character with the shift of its
// table unless that is the one in force; space, CR and LF are Latin, so after a space figures
// go out after FIGS again. A line end is CR LF.
std::vector<std::uint8_t> ProgramEncode(const std::string& text) {
  std::vector<std::uint8_t> codes;
  std::uint8_t shift = kRus;
  const auto send = [&](std::uint8_t character) {
    const auto found = BaudotLookup(character);
    if (!found) return;
    if (found->shift != shift) codes.push_back(found->shift);
    shift = found->shift;
    codes.push_back(found->code);
  };
  for (const char c : text) {
    if (c == '\n') {
      send('\r');
      send('\n');
    } else {
      send(static_cast<std::uint8_t>(c));
    }
  }
  return codes;
}

std::vector<float> Scaled(std::vector<float> samples, double power) {
  const double scale = std::sqrt(power / std::max(Power(samples), 1e-30));
  for (float& s : samples) s = static_cast<float>(s * scale);
  return samples;
}

std::vector<float> MinimodemSignal(const std::string& text, const std::string& path, double power,
                                   double rate) {
  RunProcess({"minimodem", "--tx", "rtty", "-M", "2125", "-S", "2295", "-R",
              std::to_string(static_cast<int>(rate)), "-f", path},
             text);
  return Scaled(Read(path), power);
}

double Cer(const std::string& want, const std::string& got) {
  return static_cast<double>(EditDistance(want, WithoutLineEnds(got))) /
         static_cast<double>(want.size());
}

std::size_t Printable(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return c > ' '; }));
}

struct Totals {
  double oursCpu = 0.0;
  double audio = 0.0;
  std::vector<std::string> worse;
  std::size_t noiseCharacters = 0;
};

// What the command line chose beyond the range: other seeds for the noise and the fading (0:
// the published tables' own), and a folder to keep every file decoded in, with ours' text.
struct RunOptions {
  std::uint64_t seeds = 0;
  std::string keep;
};

struct Signals {
  std::vector<float> ours;
  std::vector<float> theirs;
  std::vector<float> interference;  // for the second-signal condition
  double power = 0.0;
  double rate = kDefaultRate;
};

void Keep(const RunOptions& run, std::size_t index, double snr, std::size_t signal,
          const std::string& path, const std::string& decoded) {
  if (run.keep.empty()) return;
  const std::string name = "c" + std::to_string(index) + "_" +
                           std::to_string(static_cast<int>(snr)) + (signal == 0 ? "_ours" : "_mm");
  const std::filesystem::path to = std::filesystem::path(run.keep) / name;
  std::filesystem::copy_file(path, to.string() + ".wav",
                             std::filesystem::copy_options::overwrite_existing);
  std::FILE* file = std::fopen((to.string() + ".txt").c_str(), "wb");
  if (file == nullptr) return;
  std::fwrite(decoded.data(), 1, decoded.size(), file);
  std::fclose(file);
}

void Row(const Condition& condition, std::size_t index, double snr,
         const std::vector<std::vector<float>>& paths, const Signals& signals,
         const std::string& want, const std::filesystem::path& folder, const RunOptions& run,
         Totals& totals) {
  double cer[2][2] = {};  // [signal][decoder]
  for (std::size_t s = 0; s < 2; ++s) {
    std::vector<float> x = paths[s];
    const auto seed =
        static_cast<std::uint64_t>(1000 * s + static_cast<int>(snr + 100.0) + 10000 * index) +
        1000000 * run.seeds;
    if (snr < kNoNoise) AddNoise(x, signals.power, snr, signals.rate, seed);
    if (condition.also) condition.also(x, signals.power, seed + 7);
    const std::string path = (folder / "noisy.wav").string();
    Write(path, x, signals.rate);
    const Decoded mine = DecodeOurs(path, folder);
    const Decoded other = DecodeMinimodem(path);
    Keep(run, index, snr, s, path, mine.text);
    cer[s][0] = Cer(want, mine.text);
    cer[s][1] = Cer(want, other.text);
    totals.oursCpu += mine.cpuSeconds;
    totals.audio += static_cast<double>(x.size()) / signals.rate;
    if (cer[s][0] > cer[s][1] + 1e-9) {
      totals.worse.push_back(std::to_string(static_cast<int>(snr)) + " dB" +
                             (s == 0 ? " (our signal)" : " (minimodem's signal)"));
    }
  }
  std::string noiseColumn;
  if (condition.noiseAlone) {
    std::vector<float> noise(static_cast<std::size_t>(kNoiseSeconds * signals.rate), 0.0F);
    AddNoise(noise, signals.power, snr, signals.rate, 77 + static_cast<std::uint64_t>(snr + 100.0));
    const std::string path = (folder / "noise.wav").string();
    Write(path, noise, signals.rate);
    const std::size_t ours = Printable(DecodeOurs(path, folder).text);
    const std::size_t theirs = Printable(DecodeMinimodem(path).text);
    totals.noiseCharacters += ours;
    char cell[48];
    std::snprintf(cell, sizeof cell, " %3zu / %3zu |", ours, theirs);
    noiseColumn = cell;
  }
  std::printf("| %+4.0f | %6.2f%% | %6.2f%% | %6.2f%% | %6.2f%% |", snr, 100.0 * cer[1][0],
              100.0 * cer[1][1], 100.0 * cer[0][0], 100.0 * cer[0][1]);
  if (condition.noiseAlone)
    std::printf(" %6.2f%% |%s", 100.0 * BoundCer(snr, 45.45, 6), noiseColumn.c_str());
  std::printf("\n");
  std::fflush(stdout);
}

void Table(const Condition& condition, std::size_t index, double from, double to, double step,
           const Signals& signals, const std::string& want, const std::filesystem::path& folder,
           const RunOptions& run) {
  const auto pad = static_cast<std::size_t>(kPadSeconds * signals.rate);
  std::vector<std::vector<float>> paths;
  for (const std::vector<float>* clean : {&signals.ours, &signals.theirs}) {
    std::vector<float> x = condition.path(Pad(*clean, pad, pad), signals.power);
    if (condition.secondSignal) {
      for (std::size_t i = 0; i < x.size() && i < signals.interference.size(); ++i) {
        x[i] += signals.interference[i];
      }
    }
    if (!run.keep.empty()) {
      // Before the noise, for looking at what the path did to the signal.
      const std::string name = "c" + std::to_string(index) +
                               (clean == &signals.ours ? "_path_ours.wav" : "_path_mm.wav");
      Write((std::filesystem::path(run.keep) / name).string(), x, signals.rate);
    }
    paths.push_back(std::move(x));
  }
  std::printf("\n#### %s\n\n", condition.name.c_str());
  std::printf(
      "| SNR dB | ours on minimodem's | minimodem on minimodem's | ours on ours | minimodem on "
      "ours |%s\n",
      condition.noiseAlone ? " bound | noise alone: characters (ours / minimodem) |" : "");
  std::printf("|---|---|---|---|---|%s\n", condition.noiseAlone ? "---|---|" : "");
  Totals totals;
  for (double snr = from; snr <= to + 1e-9; snr += step) {
    Row(condition, index, snr, paths, signals, want, folder, run, totals);
  }
  std::printf("\nOurs: %.5f s of CPU per second of audio (%.3f%% of a core), the whole chain.\n",
              totals.oursCpu / totals.audio, 100.0 * totals.oursCpu / totals.audio);
  std::printf("Worse than minimodem at: %s\n", totals.worse.empty() ? "no SNR." : "");
  for (const std::string& where : totals.worse) std::printf("  %s\n", where.c_str());
  if (condition.noiseAlone) {
    std::printf("Characters ours decoded from noise alone: %zu.\n", totals.noiseCharacters);
  }
}

}  // namespace
}  // namespace stentor::bench

int main(int argc, char** argv) {
  using namespace stentor::bench;
  double from = -15.0;
  double to = 10.0;
  double step = 1.0;
  int only = -1;
  double carrier = 0.0;  // Hz: one table, a steady carrier 10 dB above the signal there
  RunOptions run;
  double rate = kDefaultRate;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--from") from = std::atof(argv[i + 1]);
    if (option == "--to") to = std::atof(argv[i + 1]);
    if (option == "--step") step = std::atof(argv[i + 1]);
    if (option == "--condition") only = std::atoi(argv[i + 1]);
    if (option == "--seeds") run.seeds = std::strtoull(argv[i + 1], nullptr, 10);
    if (option == "--keep") run.keep = argv[i + 1];
    if (option == "--rate") rate = std::atof(argv[i + 1]);
    if (option == "--carrier") carrier = std::atof(argv[i + 1]);
  }
  if (!HaveProgram("minimodem")) {
    std::fprintf(stderr, "minimodem is not installed (apt-get install minimodem)\n");
    return 1;
  }
  std::string folderName = (std::filesystem::temp_directory_path() / "modem-bench-XXXXXX").string();
  if (mkdtemp(folderName.data()) == nullptr) return 1;
  const std::filesystem::path folder(folderName);
  const std::string text = ContactText(kTextLength);
  Signals signals;
  signals.rate = rate;
  const double level = kLevel * std::sqrt(kDefaultRate / rate);
  signals.ours = Modulate(ProgramEncode(text), rate, stentor::TonesFor(2125.0, 170.0, false), level,
                          0.3, kUartBaud);
  signals.power = Power(signals.ours);
  signals.theirs = MinimodemSignal(text, (folder / "theirs.wav").string(), signals.power, rate);
  // The second signal: another contact from our modulator, 250 Hz up, a quarter of the power.
  const std::string other = ContactText(2 * kTextLength).substr(kTextLength / 2);
  signals.interference =
      Scaled(Modulate(ProgramEncode(other), rate, stentor::TonesFor(2375.0, 170.0, false), level,
                      0.0, 45.45),
             signals.power / 4.0);
  const std::string want = WithoutLineEnds(text);
  if (!run.keep.empty()) {
    std::filesystem::create_directories(run.keep);
    std::FILE* file = std::fopen((std::filesystem::path(run.keep) / "sent.txt").c_str(), "wb");
    if (file != nullptr) {
      std::fwrite(text.data(), 1, text.size(), file);
      std::fclose(file);
    }
  }
  std::printf("%zu characters, %.0f s of our signal, %.0f s of minimodem's, at %.0f Hz.\n",
              text.size(), static_cast<double>(signals.ours.size()) / rate,
              static_cast<double>(signals.theirs.size()) / rate, rate);
  const std::vector<Condition> conditions =
      carrier > 0.0 ? std::vector<Condition>{CarrierCondition(carrier, 10.0, rate)}
                    : Conditions(run.seeds, rate);
  for (std::size_t index = 0; index < conditions.size(); ++index) {
    if (only < 0 || only == static_cast<int>(index)) {
      Table(conditions[index], index, from, to, step, signals, want, folder, run);
    }
  }
  std::filesystem::remove_all(folder);
  return 0;
}
