// Our modem against minimodem, the widely packaged software modem: each decodes the other's
// transmission. Skipped where minimodem is not installed.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "modem/modem_files.h"
#include "platform/lines/audio/afsk_demodulator.h"
#include "platform/lines/audio/afsk_modulator.h"
#include "platform/lines/audio/wav_file.h"

namespace stentor {
namespace {

using testing::TempFolder;

constexpr std::uint8_t kLf = 2;
constexpr std::uint8_t kCr = 8;
constexpr std::uint8_t kFigs = 27;
constexpr std::uint8_t kLtrs = 31;
// The letters and figures both modems read alike; '\0' for none.
constexpr std::array<char, 32> kLetters{'\0', 'E', '\n', 'A', ' ', 'S',  'I', 'U', '\r', 'D', 'R',
                                        'J',  'N', 'F',  'C', 'K', 'T',  'Z', 'L', 'W',  'H', 'Y',
                                        'P',  'Q', 'O',  'B', 'G', '\0', 'M', 'X', 'V',  '\0'};
constexpr std::array<char, 32> kFigures{
    '\0', '3',  '\n', '-', ' ',  '\0', '8', '7', '\r', '\0', '4',  '\0', ',', '\0', ':',  '(',
    '5',  '\0', ')',  '2', '\0', '6',  '0', '1', '9',  '?',  '\0', '\0', '.', '/',  '\0', '\0'};

const std::string kContact = "CQ CQ DE QZ7XT QZ7XT K\nQZ7XT DE DL2KQ UR RST 599 599 BK\n";

// Shifts as both conventions read them: after a space the next character's shift is always
// sent (minimodem falls back to letters at a space; a plain teleprinter does not).
std::vector<std::uint8_t> Encode(const std::string& text) {
  std::vector<std::uint8_t> codes{kLtrs};
  bool figures = false;
  bool known = true;
  const auto codeOf = [](const std::array<char, 32>& table, char c) {
    for (std::size_t i = 1; i < table.size(); ++i) {
      if (table[i] == c) return static_cast<std::uint8_t>(i);
    }
    return std::uint8_t{0};
  };
  for (const char c : text) {
    if (c == '\n') {
      codes.insert(codes.end(), {kCr, kLf});
    } else if (c == ' ') {
      codes.push_back(codeOf(kLetters, ' '));
      known = false;
    } else if (const std::uint8_t letter = codeOf(kLetters, c)) {
      if (figures || !known) codes.push_back(kLtrs);
      figures = false;
      known = true;
      codes.push_back(letter);
    } else {
      if (!figures || !known) codes.push_back(kFigs);
      figures = true;
      known = true;
      codes.push_back(codeOf(kFigures, c));
    }
  }
  return codes;
}

// As minimodem's transmitter expects: letters again after a space.
std::string Decode(const std::vector<std::uint8_t>& codes) {
  std::string text;
  bool figures = false;
  for (const std::uint8_t code : codes) {
    if (code == kFigs) figures = true;
    if (code == kLtrs || kLetters[code & 0x1F] == ' ') figures = false;
    const char c = (figures ? kFigures : kLetters)[code & 0x1F];
    if (c != '\0' && c != '\r') text += c;
  }
  return text;
}

bool HaveMinimodem() {
  return std::system("command -v minimodem >/dev/null 2>&1") == 0;
}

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
  if (!HaveMinimodem()) GTEST_SKIP() << "minimodem is not installed";
  TempFolder folder;
  const std::string file = folder.File("ours.wav");
  AfskModulator modulator(8000.0, TonesFor(2125.0, 170.0, false), 0.5);
  modulator.SetFrame(CharacterFrame{});
  std::vector<float> samples(2000);
  modulator.Generate(samples, true);  // a short carrier first, as a transmitter keys up
  for (const std::uint8_t code : Encode(kContact)) modulator.Queue(code);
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
  if (!HaveMinimodem()) GTEST_SKIP() << "minimodem is not installed";
  TempFolder folder;
  const std::string file = folder.File("theirs.wav");
  RunCommand("printf '%s' '" + kContact + "' | minimodem --tx rtty -M 2125 -S 2295 -R 11025 -f " +
             file + " 2>/dev/null");
  WavReader reader;
  std::string problem;
  ASSERT_TRUE(reader.Open(file, &problem)) << problem;
  AfskDemodulator demodulator(
      {.SampleRate = reader.SampleRate(), .Tones = TonesFor(2125.0, 170.0, false), .Frame = {}});
  std::vector<float> block(1024);
  std::vector<float> silence(11025, 0.0F);
  demodulator.Feed(silence);
  while (const std::size_t got = reader.Read(block)) demodulator.Feed(std::span(block).first(got));
  demodulator.Feed(silence);
  EXPECT_EQ(Decode(demodulator.TakeBytes()), kContact);
}

}  // namespace
}  // namespace stentor
