// The sound-card modem's decoder side by side with minimodem's, on a made-up RTTY contact
// (calls, reports, figures shifts) at 45.45 baud, 5N1.5, tones 2125 and 2295 Hz, 8000 Hz:
// signals made by our modulator and by `minimodem --tx rtty`, white Gaussian noise at SNR
// -15 to +10 dB (noise power in 3000 Hz, fixed seeds), each file decoded by ours and by
// `minimodem --rx rtty -M 2125 -S 2295 -f FILE`. One table per condition: on tune, 50 Hz
// off tune, the upper tone fading. A plain program; docs/modem.md says how to run it.

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "audio/wav_file.h"
#include "modem/afsk_demodulator.h"
#include "modem/minimodem_baudot.h"
#include "modem/modem_signal.h"
#include "modem_bench_process.h"
#include "modem_bench_score.h"
#include "modem_bench_signal.h"
#include "modem_bench_text.h"

namespace stentor::bench {
namespace {

constexpr double kRate = 8000.0;
constexpr double kBaud = 45.45;
constexpr double kLevel = 0.05;         // peak of the signal, so noise at -15 dB does not clip
constexpr double kPadSeconds = 3.0;     // noise alone before and after the signal
constexpr double kNoiseSeconds = 20.0;  // the noise-only file
constexpr std::size_t kTextLength = 1500;
constexpr std::size_t kBlock = 160;  // 20 ms, as the line feeds the decoder

struct Condition {
  const char* Name;
  double Offset;  // Hz
  bool Fading;
};

constexpr Condition kConditions[] = {
    {"on tune", 0.0, false},
    {"50 Hz off tune", 50.0, false},
    {"upper tone fading: gain 0.5 + 0.5 cos(2 pi t / 8 s), to nothing every 8 s", 0.0, true},
};

struct Decoded {
  std::string Text;
  double CpuSeconds = 0.0;
};

double CpuNow() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string WithoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

void Write(const std::string& path, std::span<const float> samples) {
  WavWriter writer;
  std::string problem;
  if (!writer.Open(path, static_cast<int>(kRate), &problem) || !writer.Write(samples, &problem)) {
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

Decoded DecodeOurs(const std::string& path) {
  const double start = CpuNow();
  WavReader reader;
  std::string problem;
  Decoded decoded;
  if (!reader.Open(path, &problem)) return decoded;
  AfskDemodulator demodulator({.SampleRate = reader.SampleRate(),
                               .Tones = TonesFor(2125.0, 170.0, false),
                               .Frame = {.Baud = 45.0}});
  std::vector<float> block(kBlock);
  std::vector<std::uint8_t> codes;
  while (const std::size_t got = reader.Read(block)) {
    demodulator.Feed(std::span(block).first(got));
    const std::vector<std::uint8_t> some = demodulator.TakeBytes();
    codes.insert(codes.end(), some.begin(), some.end());
  }
  decoded.Text = testing::MinimodemDecode(codes);
  decoded.CpuSeconds = CpuNow() - start;
  return decoded;
}

Decoded DecodeMinimodem(const std::string& path) {
  const ProcessResult result =
      RunProcess({"minimodem", "--rx", "rtty", "-M", "2125", "-S", "2295", "-f", path}, "");
  return {WithoutCr(result.Output), result.CpuSeconds};
}

std::vector<float> MinimodemSignal(const std::string& text, double offset, const std::string& path,
                                   double power) {
  const std::string mark = std::to_string(static_cast<int>(2125.0 + offset));
  const std::string space = std::to_string(static_cast<int>(2295.0 + offset));
  RunProcess({"minimodem", "--tx", "rtty", "-M", mark, "-S", space, "-R", "8000", "-f", path},
             text);
  std::vector<float> samples = Read(path);
  const double scale = std::sqrt(power / std::max(Power(samples), 1e-30));
  for (float& s : samples) s = static_cast<float>(s * scale);
  return samples;
}

double Cer(const std::string& want, const std::string& got) {
  return static_cast<double>(EditDistance(want, got)) / static_cast<double>(want.size());
}

std::size_t Printable(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return c > ' '; }));
}

struct Totals {
  double OursCpu = 0.0;
  double TheirsCpu = 0.0;
  double Audio = 0.0;
  std::vector<std::string> Worse;
  std::size_t NoiseCharacters = 0;
  double CerAt7 = -1.0;
  double CerAt9 = -1.0;
};

void Row(const Condition& condition, double snr, const std::vector<float>& ours,
         const std::vector<float>& theirs, double power, const std::string& text,
         const std::filesystem::path& folder, Totals& totals) {
  const std::vector<float>* signals[] = {&ours, &theirs};
  double cer[2][2] = {};  // [signal][decoder]
  const auto pad = static_cast<std::size_t>(kPadSeconds * kRate);
  for (int s = 0; s < 2; ++s) {
    std::vector<float> x = Pad(*signals[s], pad, pad);
    if (condition.Fading) {
      // The upper tone fades to nothing and back every 8 s.
      testing::FadeUpperTone(x, kRate, 2210.0, [](double t) {
        return 0.5 + 0.5 * std::cos(2.0 * std::numbers::pi * t / 8.0);
      });
    }
    const auto seed = static_cast<std::uint64_t>(1000 * s + static_cast<int>(snr + 100.0) +
                                                 10000 * static_cast<int>(condition.Offset));
    AddNoise(x, power, snr, kRate, seed);
    const std::string path = (folder / "noisy.wav").string();
    Write(path, x);
    const Decoded mine = DecodeOurs(path);
    const Decoded other = DecodeMinimodem(path);
    cer[s][0] = Cer(text, mine.Text);
    cer[s][1] = Cer(text, other.Text);
    totals.OursCpu += mine.CpuSeconds;
    totals.TheirsCpu += other.CpuSeconds;
    totals.Audio += static_cast<double>(x.size()) / kRate;
  }
  std::vector<float> noise(static_cast<std::size_t>(kNoiseSeconds * kRate), 0.0F);
  AddNoise(noise, power, snr, kRate, 77 + static_cast<std::uint64_t>(snr + 100.0));
  const std::string path = (folder / "noise.wav").string();
  Write(path, noise);
  const std::size_t noiseOurs = Printable(DecodeOurs(path).Text);
  const std::size_t noiseTheirs = Printable(DecodeMinimodem(path).Text);
  totals.NoiseCharacters += noiseOurs;
  for (int s = 0; s < 2; ++s) {
    if (cer[s][0] > cer[s][1]) {
      totals.Worse.push_back(std::to_string(static_cast<int>(snr)) + " dB" +
                             (s == 0 ? " (our signal)" : " (minimodem's signal)"));
    }
  }
  if (snr == -7.0) totals.CerAt7 = std::max(cer[0][0], cer[1][0]);
  if (snr == -9.0) totals.CerAt9 = std::max(cer[0][0], cer[1][0]);
  std::printf("| %+4.0f | %6.2f%% | %6.2f%% | %6.2f%% | %6.2f%% | %6.2f%% | %3zu / %3zu |\n", snr,
              100.0 * cer[0][0], 100.0 * cer[0][1], 100.0 * cer[1][0], 100.0 * cer[1][1],
              100.0 * BoundCer(snr, kBaud, 6), noiseOurs, noiseTheirs);
  std::fflush(stdout);
}

void Table(const Condition& condition, double from, double to, const std::string& text,
           const std::filesystem::path& folder) {
  const std::vector<float> ours =
      Modulate(testing::MinimodemEncode(text), kRate,
               TonesFor(2125.0 + condition.Offset, 170.0, false), kLevel, 0.3);
  const double power = Power(ours);
  const std::vector<float> theirs =
      MinimodemSignal(text, condition.Offset, (folder / "theirs.wav").string(), power);
  std::printf("\n### %s\n\n", condition.Name);
  std::printf("%zu characters of text, %.0f s of our signal, %.0f s of minimodem's.\n\n",
              text.size(), static_cast<double>(ours.size()) / kRate,
              static_cast<double>(theirs.size()) / kRate);
  std::printf(
      "| SNR dB | ours on our signal | minimodem on our signal | ours on minimodem's | "
      "minimodem on minimodem's | bound | noise alone: characters (ours / minimodem) |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  Totals totals;
  for (double snr = from; snr <= to; snr += 1.0) {
    Row(condition, snr, ours, theirs, power, text, folder, totals);
  }
  std::printf("\nCPU per second of audio: ours %.5f s (%.3f%% of a core), minimodem %.5f s.\n",
              totals.OursCpu / totals.Audio, 100.0 * totals.OursCpu / totals.Audio,
              totals.TheirsCpu / totals.Audio);
  if (totals.CerAt7 >= 0.0)
    std::printf("Ours at -7 dB: %.2f%% (goal 1%%).\n", 100.0 * totals.CerAt7);
  if (totals.CerAt9 >= 0.0)
    std::printf("Ours at -9 dB: %.2f%% (goal 10%%).\n", 100.0 * totals.CerAt9);
  std::printf("Worse than minimodem at: %s.\n", totals.Worse.empty() ? "no SNR" : "");
  for (const std::string& where : totals.Worse) std::printf("  %s\n", where.c_str());
  std::printf("Characters ours decoded from noise alone: %zu.\n", totals.NoiseCharacters);
}

}  // namespace
}  // namespace stentor::bench

int main(int argc, char** argv) {
  using namespace stentor::bench;
  double from = -15.0;
  double to = 10.0;
  int only = -1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--from") from = std::atof(argv[i + 1]);
    if (option == "--to") to = std::atof(argv[i + 1]);
    if (option == "--condition") only = std::atoi(argv[i + 1]);
  }
  if (!HaveProgram("minimodem")) {
    std::fprintf(stderr, "minimodem is not installed (apt-get install minimodem)\n");
    return 1;
  }
  std::string folderName = (std::filesystem::temp_directory_path() / "modem-bench-XXXXXX").string();
  if (mkdtemp(folderName.data()) == nullptr) return 1;
  const std::filesystem::path folder(folderName);
  const std::string text = ContactText(kTextLength);
  std::printf("Modem decoding: ours against minimodem, 45.45 baud 5N1.5, 2125/2295 Hz, 8000 Hz.\n");
  std::printf(
      "Character error rate = edit distance / text length. Bound: ideal non-coherent FSK,\n"
      "BER = 0.5 exp(-Eb/2N0), Eb/N0 = SNR + 18.2 dB, a character wrong when any of its\n"
      "start and 5 data bits is.\n");
  int index = 0;
  for (const Condition& condition : kConditions) {
    if (only < 0 || only == index) Table(condition, from, to, text, folder);
    ++index;
  }
  std::filesystem::remove_all(folder);
  return 0;
}
