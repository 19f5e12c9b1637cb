// Our modem against minimodem, the widely packaged software modem: each decodes the other's
// transmission. Skipped where minimodem is not installed.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "audio/wav_file.h"
#include "modem/afsk_demodulator.h"
#include "modem/afsk_modulator.h"
#include "modem/minimodem_baudot.h"
#include "support/minimodem.h"
#include "support/scratch_dir.h"

namespace stentor {
namespace {

using testing::MinimodemDecode;
using testing::MinimodemEncode;
using testing::MinimodemInstalled;
using testing::ScratchDir;

const std::string kContact = "CQ CQ DE QZ7XT QZ7XT K\nQZ7XT DE DL2KQ UR RST 599 599 BK\n";

std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 256> buffer{};
  while (const std::size_t got = fread(buffer.data(), 1, buffer.size(), pipe)) {
    output.append(buffer.data(), got);
  }
  pclose(pipe);
  return output;
}

std::string WithoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST(ModemInterop, MinimodemDecodesOurTransmission) {
  if (!MinimodemInstalled()) GTEST_SKIP() << "minimodem is not installed";
  ScratchDir folder;
  const std::string file = folder.File("ours.wav");
  AfskModulator modulator(8000.0, TonesFor(2125.0, 170.0, false), 0.5);
  modulator.SetFrame(CharacterFrame{});
  std::vector<float> samples(2000);
  modulator.Generate(samples, true);  // a short carrier first, as a transmitter keys up
  for (const std::uint8_t code : MinimodemEncode(kContact)) modulator.Queue(code);
  std::vector<float> block(256);
  while (modulator.Backlog() > 0) {
    modulator.Generate(block, true);
    samples.insert(samples.end(), block.begin(), block.end());
  }
  WavWriter writer;
  std::string problem;
  ASSERT_TRUE(writer.Open(file, 8000, &problem)) << problem;
  ASSERT_TRUE(writer.Write(samples, &problem)) << problem;
  writer.Close();
  const std::string heard =
      RunCommand("minimodem --rx rtty -q -M 2125 -S 2295 -f " + file + " 2>/dev/null");
  EXPECT_EQ(WithoutCr(heard), kContact);
}

TEST(ModemInterop, WeDecodeMinimodemsTransmission) {
  if (!MinimodemInstalled()) GTEST_SKIP() << "minimodem is not installed";
  ScratchDir folder;
  const std::string file = folder.File("theirs.wav");
  RunCommand("printf '%s' '" + kContact + "' | minimodem --tx rtty -M 2125 -S 2295 -R 11025 -f " +
             file + " 2>/dev/null");
  WavReader reader;
  std::string problem;
  ASSERT_TRUE(reader.Open(file, &problem)) << problem;
  AfskDemodulator demodulator(
      {.sampleRate = reader.SampleRate(), .tones = TonesFor(2125.0, 170.0, false), .frame = {}});
  std::vector<float> block(1024);
  std::vector<float> silence(11025, 0.0F);
  demodulator.Feed(silence);
  while (const std::size_t got = reader.Read(block)) demodulator.Feed(std::span(block).first(got));
  demodulator.Feed(silence);
  EXPECT_EQ(MinimodemDecode(demodulator.TakeBytes()), kContact);
}

}  // namespace
}  // namespace stentor
