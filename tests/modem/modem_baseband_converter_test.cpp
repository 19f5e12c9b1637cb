#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include "modem/baseband_converter.h"

namespace stentor {
namespace {

constexpr double kCentre = 2210.0;
constexpr double kPassEdge = 326.0;
constexpr double kMinimumRate = 1454.5;

// The mean magnitude of what a tone of unit amplitude at `hertz` becomes, over its second half
// second, fed in blocks of 20 ms.
double Through(double rate, double hertz) {
  BasebandConverter converter(rate, kCentre, kPassEdge, kMinimumRate);
  std::vector<float> input(static_cast<std::size_t>(rate));
  for (std::size_t n = 0; n < input.size(); ++n) {
    input[n] = static_cast<float>(
        std::cos(2.0 * std::numbers::pi * hertz * static_cast<double>(n) / rate));
  }
  std::vector<std::complex<float>> output;
  const auto block = static_cast<std::size_t>(rate / 50.0);
  for (std::size_t at = 0; at < input.size(); at += block) {
    converter.Convert(std::span(input).subspan(at, std::min(block, input.size() - at)), output);
  }
  double sum = 0.0;
  const std::size_t half = output.size() / 2;
  for (std::size_t i = half; i < output.size(); ++i) sum += std::abs(output[i]);
  return sum / static_cast<double>(output.size() - half);
}

struct FoldCase {
  const char* name;
  double rate;
  double folding;  // Hz: a tone that the rates kept fold onto the band's +100 Hz
};

class BasebandConverterAt : public ::testing::TestWithParam<FoldCase> {};

TEST_P(BasebandConverterAt, KeepsTheBandAndTakesOutWhatWouldFoldIntoIt) {
  const FoldCase& c = GetParam();
  const BasebandConverter converter(c.rate, kCentre, kPassEdge, kMinimumRate);
  EXPECT_GE(converter.OutputRate(), kMinimumRate);
  EXPECT_LT(converter.OutputRate(), 2.0 * kMinimumRate);
  // A real tone is half its amplitude at its positive frequency, flat across the band.
  for (const double offset : {-300.0, 0.0, 100.0, 300.0}) {
    EXPECT_NEAR(Through(c.rate, kCentre + offset), 0.5, 0.01) << offset << " Hz from the centre";
  }
  // 60 dB down, with a little room for the filters' design.
  EXPECT_LT(Through(c.rate, c.folding), 0.5 * std::pow(10.0, -55.0 / 20.0));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, BasebandConverterAt,
    ::testing::Values(FoldCase{"At8000", 8000.0, kCentre + 100.0 + 1600.0},
                      FoldCase{"At11025", 11025.0, kCentre + 100.0 + 11025.0 / 7.0},
                      // Onto the band at the first stage's 16 kHz, and at the output rate.
                      FoldCase{"At48000FirstStage", 48000.0, 16000.0 - kCentre - 100.0},
                      FoldCase{"At48000", 48000.0, kCentre + 100.0 + 48000.0 / 33.0},
                      FoldCase{"At44100FirstStage", 44100.0, 8820.0 - kCentre - 100.0},
                      FoldCase{"At44100", 44100.0, kCentre + 100.0 + 44100.0 / 30.0}),
    [](const auto& param) { return std::string(param.param.name); });

// What comes out depends on the audio alone, not on how it was cut into blocks: sums taken
// several at a time, the oscillator kept on its circle and the outputs' places all carry on
// across blocks exactly as within one. Blocks of one sample, of a few, of 20 ms and of odd
// sizes give the same samples to the last bit as the whole second at once.
TEST(BasebandConverter, GivesTheSameWhateverTheBlocks) {
  for (const double rate : {8000.0, 11025.0, 48000.0}) {
    std::vector<float> input(static_cast<std::size_t>(rate) * 2);
    std::uint32_t noise = 12345;
    for (std::size_t n = 0; n < input.size(); ++n) {
      noise = noise * 1664525u + 1013904223u;
      input[n] = static_cast<float>(
          0.5 * std::cos(2.0 * std::numbers::pi * 2125.0 * static_cast<double>(n) / rate) +
          (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 0.2);
    }
    const auto convert = [&](const std::vector<std::size_t>& blocks) {
      BasebandConverter converter(rate, kCentre, kPassEdge, kMinimumRate);
      std::vector<std::complex<float>> output;
      std::size_t at = 0;
      for (std::size_t i = 0; at < input.size(); ++i) {
        const std::size_t size = std::min(blocks[i % blocks.size()], input.size() - at);
        converter.Convert(std::span(input).subspan(at, size), output);
        at += size;
      }
      return output;
    };
    const std::vector<std::complex<float>> whole = convert({input.size()});
    ASSERT_GT(whole.size(), 100u);
    for (const std::vector<std::size_t>& blocks : std::vector<std::vector<std::size_t>>{
             {1}, {7, 1, 3}, {static_cast<std::size_t>(rate / 50)}, {333, 4999}}) {
      const std::vector<std::complex<float>> pieces = convert(blocks);
      ASSERT_EQ(pieces.size(), whole.size()) << rate << " Hz, blocks of " << blocks[0];
      for (std::size_t i = 0; i < whole.size(); ++i) {
        ASSERT_EQ(pieces[i], whole[i])
            << rate << " Hz, blocks of " << blocks[0] << ", output " << i;
      }
    }
  }
}

}  // namespace
}  // namespace stentor
