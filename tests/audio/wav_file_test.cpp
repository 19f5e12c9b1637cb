#include "audio/wav_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace stentor {
namespace {

using testing::ScratchDir;

void Put(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A WAV file of 16-bit PCM as another program writes one: the header, then the samples, the
// channels of each frame side by side.
void WritePcm16(const std::string& path, const std::vector<std::int16_t>& samples, int channels) {
  std::ofstream out(path, std::ios::binary);
  const auto bytes = static_cast<std::uint32_t>(2 * samples.size());
  const auto frame = static_cast<std::uint32_t>(2 * channels);
  out.write("RIFF", 4);
  Put(out, 36 + bytes, 4);
  out.write("WAVEfmt ", 8);
  Put(out, 16, 4);
  Put(out, 1, 2);  // PCM
  Put(out, static_cast<std::uint32_t>(channels), 2);
  Put(out, 48000, 4);
  Put(out, 48000 * frame, 4);
  Put(out, frame, 2);
  Put(out, 16, 2);
  out.write("data", 4);
  Put(out, bytes, 4);
  for (const std::int16_t s : samples) Put(out, static_cast<std::uint16_t>(s), 2);
}

std::vector<float> ReadAll(const std::string& path) {
  WavReader reader;
  std::string problem;
  EXPECT_TRUE(reader.Open(path, &problem)) << problem;
  std::vector<float> samples;
  std::vector<float> block(1000);
  while (const std::size_t got = reader.Read(block)) {
    samples.insert(samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
  }
  return samples;
}

TEST(WavReaderTest, EverySixteenBitSampleIsItsValueOver32768) {
  ScratchDir folder;
  std::vector<std::int16_t> codes;
  for (int code = -32768; code <= 32767; ++code) codes.push_back(static_cast<std::int16_t>(code));
  WritePcm16(folder.File("mono.wav"), codes, 1);
  const std::vector<float> samples = ReadAll(folder.File("mono.wav"));
  ASSERT_EQ(samples.size(), codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    ASSERT_EQ(samples[i], static_cast<float>(codes[i]) / 32768.0F) << "code " << codes[i];
  }
}

TEST(WavReaderTest, TheChannelsOfAFrameAreTakenAsTheirMean) {
  ScratchDir folder;
  WritePcm16(folder.File("stereo.wav"), {16384, -16384, 8192, 8192, -32768, 0}, 2);
  EXPECT_EQ(ReadAll(folder.File("stereo.wav")), (std::vector<float>{0.0F, 0.25F, -0.5F}));
}

}  // namespace
}  // namespace stentor
