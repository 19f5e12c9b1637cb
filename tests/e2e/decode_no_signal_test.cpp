// stentor --decode on what is no RTTY signal: noise through a receiver's narrow RTTY filter at
// each of the Baudot settings prints nothing.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "audio/wav_file.h"
#include "modem/lowpass_design.h"
#include "stentor_binary.h"
#include "temp_dir.h"

namespace stentor::e2e {
namespace {

constexpr int kRate = 8000;

// Half a minute of white noise (a fixed seed) through a 470 Hz band-pass around the tones.
std::string WriteFilteredNoise(const std::filesystem::path& path) {
  std::mt19937_64 generator(71);
  std::normal_distribution<double> noise(0.0, 0.3);
  std::vector<float> white(static_cast<std::size_t>(30 * kRate));
  for (float& s : white) s = static_cast<float>(noise(generator));
  const std::vector<float> lowpass = DesignLowpass(kRate, 235.0, 295.0);
  const auto middle = static_cast<double>(lowpass.size() / 2);
  std::vector<float> filtered(white.size());
  for (std::size_t n = lowpass.size(); n < white.size(); ++n) {
    double sum = 0.0;
    for (std::size_t k = 0; k < lowpass.size(); ++k) {
      const double turn =
          2.0 * std::numbers::pi * 2210.0 * (static_cast<double>(k) - middle) / kRate;
      sum += 2.0 * lowpass[k] * std::cos(turn) * white[n - k];
    }
    filtered[n] = static_cast<float>(sum);
  }
  WavWriter writer;
  std::string problem;
  if (!writer.Open(path.string(), kRate, &problem) || !writer.Write(filtered, &problem)) {
    return problem;
  }
  writer.Close();
  return {};
}

TEST(DecodeNoSignalTest, NoiseThroughANarrowFilterPrintsNothingAtAnyBaudotSetting) {
  // At 75 and 100 baud a signal fills such a filter's band as the noise does.
  TempDir dir;
  ASSERT_EQ(WriteFilteredNoise(dir / "noise.wav"), "");
  for (const char* baud : {"45", "50", "75", "100"}) {
    SCOPED_TRACE(baud);
    const std::string command = "cd '" + dir.Path().string() + "' && '" + kStentorBinary.string() +
                                "' --decode noise.wav --baud " + baud +
                                " --unshift on >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << dir.Read("err.txt").value_or("");
    EXPECT_LE(dir.Read("out.txt").value_or("?").size(), 1U) << dir.Read("out.txt").value_or("");
  }
}

}  // namespace
}  // namespace stentor::e2e
