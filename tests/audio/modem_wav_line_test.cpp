#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "audio/line_frame.h"
#include "audio/make_modem_line.h"
#include "audio/modem_line.h"
#include "audio/wav_file.h"
#include "config/modem_settings_reader.h"
#include "modem/afsk_demodulator.h"
#include "modem/minimodem_baudot.h"
#include "modem/modem_signal.h"
#include "support/minimodem.h"
#include "support/scratch_dir.h"

namespace stentor {
namespace {

using testing::AddNoise;
using testing::MakeSignal;
using testing::MinimodemEncode;
using testing::MinimodemInstalled;
using testing::ScratchDir;
using testing::SignalShape;

// 45.45 baud, 5 data bits, 1.5 stop bits: the UART as the program sets it at start-up.
constexpr LineSettings kBaudot{
    .divisor = 2534, .dataBits = 5, .parity = LineParity::None, .longStop = true};
constexpr Micros kStep = 20'000;

const std::vector<std::uint8_t> kText{31, 14, 23, 4, 14, 23, 4, 9, 1, 4, 23, 17, 27, 7, 31, 8, 2};

void WriteWav(const std::string& path, std::span<const float> samples, int rate) {
  WavWriter writer;
  std::string problem;
  ASSERT_TRUE(writer.Open(path, rate, &problem)) << problem;
  ASSERT_TRUE(writer.Write(samples, &problem)) << problem;
}

std::vector<float> ReadWav(const std::string& path, double* rate) {
  WavReader reader;
  std::string problem;
  EXPECT_TRUE(reader.Open(path, &problem)) << problem;
  *rate = reader.SampleRate();
  std::vector<float> samples;
  std::vector<float> block(4096);
  while (const std::size_t got = reader.Read(block)) {
    samples.insert(samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
  }
  return samples;
}

std::unique_ptr<Line> WavLine(const std::string& wiring, const ModemSettings& settings = {}) {
  std::string error;
  auto line = MakeModemLine(wiring, settings, &error);
  EXPECT_NE(line, nullptr);
  return line;
}

class WavLineTest : public ::testing::Test {
 protected:
  ScratchDir folder_;
};

TEST_F(WavLineTest, ReceivesARecordingAtItsOwnPace) {
  const std::string input = folder_.File("in.wav");
  SignalShape shape;
  shape.sampleRate = 11025.0;
  const std::vector<float> signal = MakeSignal(shape, kText);
  WriteWav(input, signal, 11025);
  const Micros length = static_cast<Micros>(signal.size()) * kMicrosPerSecond / 11025;

  auto line = WavLine("wav:" + input);
  ASSERT_TRUE(line->Usable()) << line->Problem();
  ASSERT_TRUE(line->Open(kBaudot, {.dtr = true, .rts = false}));
  EXPECT_FALSE(line->Untimed());
  EXPECT_GE(line->WaitFd(), 0) << "a descriptor wakes the resting program";
  std::vector<std::uint8_t> got;
  std::size_t atHalfTime = 0;
  for (Micros now = 1'000'000; now <= 1'000'000 + length + kMicrosPerSecond; now += kStep) {
    line->CatchUp(now);
    while (auto byte = line->Receive()) got.push_back(*byte);
    if (now - 1'000'000 <= length / 2) atHalfTime = got.size();
  }
  EXPECT_EQ(got, kText);
  // Characters arrive as the recording plays, not all at once.
  EXPECT_GT(atHalfTime, 2u);
  EXPECT_LT(atHalfTime, kText.size() - 2);
  EXPECT_EQ(line->StatusNote(), "");
}

TEST_F(WavLineTest, AReopeningGoesOnWhereTheRecordingWasInsteadOfStartingItAgain) {
  // A new speed, F4 and back reopen the port while a recording plays: the air goes on, and
  // what was received does not come again.
  const std::string input = folder_.File("in.wav");
  const std::vector<float> signal = MakeSignal(SignalShape{}, kText);
  WriteWav(input, signal, 8000);
  const Micros length = static_cast<Micros>(signal.size()) * kMicrosPerSecond / 8000;

  auto line = WavLine("wav:" + input);
  ASSERT_TRUE(line->Open(kBaudot, {.dtr = true, .rts = false}));
  std::vector<std::uint8_t> got;
  bool reopened = false;
  for (Micros now = 1'000'000; now <= 1'000'000 + length + kMicrosPerSecond; now += kStep) {
    line->CatchUp(now);
    while (auto byte = line->Receive()) got.push_back(*byte);
    if (!reopened && got.size() >= 6) {
      // Between two characters, as the key is most often pressed.
      line->Close();
      ASSERT_TRUE(line->Open(kBaudot, {.dtr = true, .rts = false}));
      reopened = true;
    }
  }
  ASSERT_TRUE(reopened);
  ASSERT_GE(got.size(), 8u);
  EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.begin() + 6),
            std::vector<std::uint8_t>(kText.begin(), kText.begin() + 6));
  // At most the character in the air at the reopening is lost; none comes twice.
  EXPECT_LE(got.size(), kText.size());
  EXPECT_GE(got.size(), kText.size() - 1);
  EXPECT_EQ(std::vector<std::uint8_t>(got.end() - 5, got.end()),
            std::vector<std::uint8_t>(kText.end() - 5, kText.end()));
}

TEST_F(WavLineTest, ARecordingAtAStudioRateDecodes) {
  // Sound cards and receivers record at 96 and 192 kHz as often as at 48.
  for (const int rate : {96000, 192000}) {
    SCOPED_TRACE(rate);
    const std::string input = folder_.File("studio.wav");
    SignalShape shape;
    shape.sampleRate = rate;
    const std::vector<float> signal = MakeSignal(shape, kText);
    WriteWav(input, signal, rate);
    const Micros length = static_cast<Micros>(signal.size()) * kMicrosPerSecond / rate;
    auto line = WavLine("wav:" + input);
    ASSERT_TRUE(line->Usable()) << line->Problem();
    ASSERT_TRUE(line->Open(kBaudot, {.dtr = true, .rts = false}));
    std::vector<std::uint8_t> got;
    for (Micros now = 0; now <= length + kMicrosPerSecond; now += kStep) {
      line->CatchUp(now);
      while (auto byte = line->Receive()) got.push_back(*byte);
    }
    EXPECT_EQ(got, kText);
  }
}

// What is decoded from a recording depends on the recording alone, not on when the program
// happened to wake or how often it looked while busy: in strong noise, where the demodulator's
// decisions are close, catching up every 20 ms, every 100 ms, at odd moments or in busy
// services all decode the same characters.
TEST_F(WavLineTest, WhatIsDecodedDoesNotDependOnWhenTheProgramWakes) {
  const std::string input = folder_.File("weak.wav");
  SignalShape shape;
  std::vector<std::uint8_t> text;
  for (int i = 0; i < 6; ++i) text.insert(text.end(), kText.begin(), kText.end());
  std::vector<float> signal = MakeSignal(shape, text);
  AddNoise(signal, shape, -13.0, 7);
  WriteWav(input, signal, 8000);
  const Micros end =
      static_cast<Micros>(signal.size()) * kMicrosPerSecond / 8000 + 2 * kMicrosPerSecond;
  const auto decode = [&](const std::function<Micros(Micros)>& next, bool busy) {
    auto line = WavLine("wav:" + input);
    EXPECT_TRUE(line->Open(kBaudot, {}));
    std::vector<std::uint8_t> got;
    for (Micros now = 0; now < end; now = next(now)) {
      if (busy) {
        line->CatchUpBusy(now);
      } else {
        line->CatchUp(now);
      }
      while (auto byte = line->Receive()) got.push_back(*byte);
    }
    return got;
  };
  std::mt19937 odd(3);
  const std::vector<std::uint8_t> every20 = decode([](Micros t) { return t + 20'000; }, false);
  EXPECT_GT(every20.size(), text.size() / 2) << "characters, right or wrong, come through";
  EXPECT_EQ(decode([](Micros t) { return t + 100'000; }, false), every20);
  EXPECT_EQ(
      decode([&](Micros t) { return t + 1'000 + static_cast<Micros>(odd() % 150'000); }, false),
      every20);
  EXPECT_EQ(decode([&](Micros t) { return t + 1 + static_cast<Micros>(odd() % 3'000); }, true),
            every20);
}

// Once the recording has ended (and with no recording to receive), the line gives the resting
// program nothing to wake for until the transmitter is keyed.
TEST_F(WavLineTest, TheLineRestsOnceTheRecordingHasEnded) {
  const std::string input = folder_.File("short.wav");
  const std::vector<float> signal = MakeSignal(SignalShape{}, {31, 14});
  WriteWav(input, signal, 8000);
  auto line = WavLine("wav:" + input + "," + folder_.File("out.wav"));
  ASSERT_TRUE(line->Open(kBaudot, {.dtr = true, .rts = false}));
  Micros now = 0;
  line->CatchUp(now);
  EXPECT_GE(line->WaitFd(), 0) << "while the recording plays";
  for (int i = 0; i < 150; ++i) line->CatchUp(now += kStep);
  EXPECT_EQ(line->WaitFd(), -1) << "after its end";
  line->SetWires({.dtr = true, .rts = true});
  EXPECT_GE(line->WaitFd(), 0) << "while keyed";
  line->SetWires({.dtr = true, .rts = false});
  for (int i = 0; i < 20; ++i) line->CatchUp(now += kStep);
  EXPECT_EQ(line->WaitFd(), -1) << "once the last sound has gone out";

  auto sending = WavLine("wav:," + folder_.File("sent.wav"));
  ASSERT_TRUE(sending->Open(kBaudot, {.dtr = true, .rts = false}));
  sending->CatchUp(0);
  EXPECT_EQ(sending->WaitFd(), -1) << "nothing to receive";
}

TEST_F(WavLineTest, ARecordingThatEndsOnItsLastCharacterLosesNone) {
  const std::string input = folder_.File("cut.wav");
  SignalShape shape;
  shape.silence = 0.0;
  shape.lead = 0.0;
  std::vector<float> signal = MakeSignal(shape, kText);
  signal.insert(signal.begin(), 4000, 0.0F);
  WriteWav(input, signal, 8000);
  auto line = WavLine("wav:" + input);
  ASSERT_TRUE(line->Open(kBaudot, {}));
  std::vector<std::uint8_t> got;
  for (Micros now = 0; now < 10 * kMicrosPerSecond; now += kStep) {
    line->CatchUp(now);
    while (auto byte = line->Receive()) got.push_back(*byte);
  }
  EXPECT_EQ(got, kText);
}

TEST_F(WavLineTest, RecordsWhatIsSentWhileKeyedAndUnkeysAfterTheLastCharacter) {
  const std::string output = folder_.File("out.wav");
  auto line = WavLine("wav:," + output);
  ASSERT_TRUE(line->Usable()) << line->Problem();
  ASSERT_TRUE(line->Open(kBaudot, {.dtr = true, .rts = false}));
  auto& modem = dynamic_cast<ModemLine&>(*line);
  Micros now = 0;
  line->CatchUp(now);
  // Unkeyed, nothing is sent and nothing recorded.
  line->Send(14);
  now += kMicrosPerSecond;
  line->CatchUp(now);

  line->SetWires({.dtr = true, .rts = true});
  EXPECT_TRUE(modem.PttKeyed());
  const Micros character = CharacterTime(kBaudot);
  Micros keyedAt = now;
  // The UART hands over each character as its shift register finishes it.
  for (std::size_t i = 0; i < kText.size(); ++i) {
    for (Micros t = now + kStep; t < now + character; t += kStep) line->CatchUp(t);
    now += character;
    line->Send(kText[i]);
    line->CatchUp(now);
  }
  line->SetWires({.dtr = true, .rts = false});
  EXPECT_TRUE(modem.PttKeyed()) << "the last character is still on the air";
  for (int i = 0; i < 20; ++i) line->CatchUp(now += kStep);
  EXPECT_FALSE(modem.PttKeyed());
  const Micros keyed = now - keyedAt;
  line->Close();

  double rate = 0.0;
  const std::vector<float> recorded = ReadWav(output, &rate);
  EXPECT_EQ(rate, 8000.0);
  EXPECT_NEAR(static_cast<double>(recorded.size()) / rate * 1e6, static_cast<double>(keyed),
              2.0 * static_cast<double>(character));
  AfskDemodulator demodulator({.sampleRate = rate, .tones = {}, .frame = FrameFor(kBaudot)});
  std::vector<float> padded(8000, 0.0F);
  padded.insert(padded.end(), recorded.begin(), recorded.end());
  padded.resize(padded.size() + 8000, 0.0F);
  demodulator.Feed(padded);
  EXPECT_EQ(demodulator.TakeBytes(), kText);
}

// Keys the line, hands it the bytes one character time apart as the UART does, keeps it keyed
// for `tail` more (the program holds PTT half a second after the last character), unkeys it
// and lets the last character out.
void Transmit(Line& line, Micros& now, const std::vector<std::uint8_t>& bytes, Micros tail = 0) {
  line.SetWires({.dtr = true, .rts = true});
  const Micros character = CharacterTime(kBaudot);
  for (const std::uint8_t byte : bytes) {
    for (Micros t = now + kStep; t < now + character; t += kStep) line.CatchUp(t);
    now += character;
    line.Send(byte);
    line.CatchUp(now);
  }
  for (const Micros end = now + tail; now < end;) line.CatchUp(now += kStep);
  line.SetWires({.dtr = true, .rts = false});
  for (int i = 0; i < 20; ++i) line.CatchUp(now += kStep);
}

std::vector<std::uint8_t> DecodeRecording(const std::string& path) {
  double rate = 0.0;
  const std::vector<float> recorded = ReadWav(path, &rate);
  AfskDemodulator demodulator({.sampleRate = rate, .tones = {}, .frame = FrameFor(kBaudot)});
  std::vector<float> padded(8000, 0.0F);
  padded.insert(padded.end(), recorded.begin(), recorded.end());
  padded.resize(padded.size() + 8000, 0.0F);
  demodulator.Feed(padded);
  return demodulator.TakeBytes();
}

TEST_F(WavLineTest, OneRecordingHoldsEveryTransmissionAcrossReopeningsAndIsWholeMeanwhile) {
  const std::string output = folder_.File("out.wav");
  auto line = WavLine("wav:," + output);
  Micros now = 0;
  const std::vector<std::uint8_t> first(kText.begin(), kText.begin() + 8);
  const std::vector<std::uint8_t> second(kText.begin() + 8, kText.end());
  ASSERT_TRUE(line->Open(kBaudot, {.dtr = true, .rts = false}));
  line->CatchUp(now);
  EXPECT_FALSE(std::filesystem::exists(output)) << "created at the first transmission";
  Transmit(*line, now, first);
  // A new speed or framing reopens the port: the recording goes on.
  line->Close();
  ASSERT_TRUE(line->Open(kBaudot, {.dtr = true, .rts = false}));
  line->CatchUp(now += kStep);
  EXPECT_EQ(DecodeRecording(output), first) << "whole on disk while the line is open";
  Transmit(*line, now, second);
  line->Close();
  ASSERT_TRUE(line->Open(kBaudot, {.dtr = true, .rts = false}));
  EXPECT_EQ(DecodeRecording(output), kText);
}

std::string MinimodemHears(const std::string& path) {
  std::string heard;
  FILE* pipe =
      popen(("minimodem --rx rtty -q -M 2125 -S 2295 -f " + path + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return heard;
  std::array<char, 256> buffer{};
  while (const std::size_t got = fread(buffer.data(), 1, buffer.size(), pipe)) {
    heard.append(buffer.data(), got);
  }
  pclose(pipe);
  std::erase(heard, '\r');
  return heard;
}

TEST_F(WavLineTest, TransmissionsAreApartInTheRecordingAsOnTheAir) {
  // The program keys for half a second of mark after the last character; the next
  // transmission, a while later, starts on mark again. Run into each other, the two marks
  // hold a start bit's worth of nothing and a receiver (minimodem's) prints a character there
  // that was never sent; the air between them is silent, and so is the recording.
  const std::string output = folder_.File("out.wav");
  auto line = WavLine("wav:," + output);
  Micros now = 0;
  const std::string first = "UR 599 001 -.\n";
  const std::string second = "-.,:()? 0 9 END 5NN TU\n";
  ASSERT_TRUE(line->Open(kBaudot, {.dtr = true, .rts = false}));
  Transmit(*line, now, MinimodemEncode(first), kMicrosPerSecond / 2);
  line->CatchUp(now += 10 * kMicrosPerSecond);
  const std::vector<std::uint8_t> more = MinimodemEncode(second);
  Transmit(*line, now, more, kMicrosPerSecond / 2);
  line->Close();

  double rate = 0.0;
  const std::vector<float> recorded = ReadWav(output, &rate);
  std::size_t longestSilence = 0;
  for (std::size_t i = 0, run = 0; i < recorded.size(); ++i) {
    run = recorded[i] == 0.0F ? run + 1 : 0;
    longestSilence = std::max(longestSilence, run);
  }
  EXPECT_GE(static_cast<double>(longestSilence), 0.9 * rate) << "silence between the two";
  std::vector<std::uint8_t> both = MinimodemEncode(first);
  both.insert(both.end(), more.begin(), more.end());
  EXPECT_EQ(DecodeRecording(output), both);
  if (!MinimodemInstalled()) GTEST_SKIP() << "minimodem is not installed";
  EXPECT_EQ(MinimodemHears(output), first + second);
}

TEST_F(WavLineTest, AnExistingOutputIsKeptAndTheRecordingTakesAFreeName) {
  const std::string output = folder_.File("out.wav");
  std::ofstream(output) << "an earlier recording";
  std::ofstream(folder_.File("out-1.wav")) << "and another";
  auto line = WavLine("wav:," + output);
  Micros now = 0;
  ASSERT_TRUE(line->Open(kBaudot, {.dtr = true, .rts = false}));
  Transmit(*line, now, kText);
  line->Close();
  std::ifstream kept(output);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an earlier recording");
  EXPECT_EQ(DecodeRecording(folder_.File("out-2.wav")), kText);
}

TEST_F(WavLineTest, AnOutputThatIsTheInputIsRefused) {
  const std::string input = folder_.File("rec.wav");
  const std::vector<float> signal = MakeSignal(SignalShape{}, kText);
  WriteWav(input, signal, 8000);
  const auto size = std::filesystem::file_size(input);
  for (const std::string& wiring :
       {"wav:" + input + "," + input, "wav:" + input + "," + folder_.File("./rec.wav")}) {
    auto line = WavLine(wiring);
    EXPECT_FALSE(line->Usable()) << wiring;
    EXPECT_FALSE(line->Open(kBaudot, {}));
    EXPECT_NE(line->Problem().find("is the recording received"), std::string::npos)
        << line->Problem();
  }
  EXPECT_EQ(std::filesystem::file_size(input), size);
}

struct AbsentCase {
  const char* name;
  std::string wiring;    // ${DIR} stands for the test's folder
  std::string mark;      // [modem] mark=
  std::string expected;  // a part of the problem text
};

class AbsentWavLine : public WavLineTest, public ::testing::WithParamInterface<AbsentCase> {};

TEST_P(AbsentWavLine, IsNotUsableAndSaysWhy) {
  const AbsentCase& c = GetParam();
  std::ofstream(folder_.File("text.wav")) << "not a sound file\n";
  ::mkfifo(folder_.File("fifo.wav").c_str(), 0600);  // nobody at its other end
  std::string wiring = c.wiring;
  if (const std::size_t at = wiring.find("${DIR}"); at != std::string::npos) {
    wiring.replace(at, 6, folder_.File(""));
  }
  const ModemSettings settings =
      ParseModemSettings([&](std::string_view key) { return key == "mark" ? c.mark : ""; });
  std::string error;
  auto line = MakeModemLine(wiring, settings, &error);
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->Usable());
  EXPECT_FALSE(line->Open(kBaudot, {}));
  EXPECT_FALSE(line->IsOpen());
  EXPECT_EQ(line->StatusNote(), "absent");
  EXPECT_NE(line->Problem().find(c.expected), std::string::npos) << line->Problem();
  line->CatchUp(1'000'000);  // harmless
  line->Send(1);
  EXPECT_FALSE(line->Receive());
}

INSTANTIATE_TEST_SUITE_P(
    Wirings, AbsentWavLine,
    ::testing::Values(AbsentCase{"MissingFile", "wav:${DIR}none.wav", "", "none.wav"},
                      AbsentCase{"NotAudio", "wav:${DIR}text.wav", "", "text.wav"},
                      AbsentCase{"NoFolderForOutput", "wav:,${DIR}no/such/out.wav", "",
                                 "no such folder"},
                      AbsentCase{"NoFileNamed", "wav:", "", "names no file"},
                      AbsentCase{"FifoIn", "wav:${DIR}fifo.wav", "", "not a regular file"},
                      AbsentCase{"FifoOut", "wav:,${DIR}fifo.wav", "", "not a regular file"},
                      AbsentCase{"DeviceIn", "wav:/dev/zero", "", "not a regular file"},
                      AbsentCase{"BadSetting", "wav:,${DIR}out.wav", "abc", "[modem] mark=abc"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ModemWiring, TellsModemLinesFromOthers) {
  for (const char* wiring : {"audio", "AUDIO", "audio:USB Audio", "wav:in.wav", "WAV:a,b"}) {
    EXPECT_TRUE(IsModemWiring(wiring)) << wiring;
  }
  for (const char* wiring : {"", "loopback", "/dev/ttyUSB0", "audiox", "wave:in.wav"}) {
    EXPECT_FALSE(IsModemWiring(wiring)) << wiring;
    std::string error;
    EXPECT_EQ(MakeModemLine(wiring, {}, &error), nullptr) << wiring;
  }
}

TEST(SoundDeviceLine, ADeviceThatIsNotThereLeavesThePortAbsent) {
  std::string error;
  auto line = MakeModemLine("audio:no-such-device-here-0x5a5a", {}, &error);
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->Usable());
  EXPECT_EQ(line->StatusNote(), "absent");
  EXPECT_NE(line->Problem().find("no-such-device-here-0x5a5a"), std::string::npos)
      << line->Problem();
}

}  // namespace
}  // namespace stentor
