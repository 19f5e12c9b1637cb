// stentor --decode: the real binary decodes recordings made by other transmitters and by ours
// through the program's own receive chain, and prints the text.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "audio/wav_file.h"
#include "baudot_codes.h"
#include "rtty_recording.h"
#include "stentor_binary.h"
#include "support/minimodem.h"
#include "temp_dir.h"

namespace stentor::e2e {
namespace {

struct DecodeRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The program run in the directory with the arguments after --decode.
DecodeRun Decode(const TempDir& dir, const std::string& arguments) {
  const std::string command = "cd '" + dir.Path().string() + "' && '" + kStentorBinary.string() +
                              "' --decode " + arguments + " >out.txt 2>err.txt";
  DecodeRun run;
  const int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = dir.Read("out.txt").value_or("");
  run.err = dir.Read("err.txt").value_or("");
  return run;
}

// The text as a far station sends it, from LTRS: shifts locking, CR LF line ends.
std::string FarStation(std::u32string_view text) {
  baudot::Sender far(baudot::kLtrs);
  return std::string(1, static_cast<char>(baudot::kLtrs)) + far.AsFarStation(text);
}

// The samples of a recording put after `samples`; what went wrong, empty when it was read.
std::string AppendRecording(const std::filesystem::path& path, std::vector<float>& samples) {
  WavReader reader;
  std::string problem;
  if (!reader.Open(path.string(), &problem)) return problem;
  std::vector<float> block(4096);
  while (const std::size_t n = reader.Read(block))
    samples.insert(samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
  return {};
}

// The samples written as a recording at the sample rate; what went wrong, empty when written.
std::string WriteRecording(const std::filesystem::path& path, int sampleRate,
                           const std::vector<float>& samples) {
  WavWriter writer;
  std::string problem;
  if (!writer.Open(path.string(), sampleRate, &problem)) return problem;
  if (!writer.Write(samples, &problem)) return problem;
  writer.Close();
  return {};
}

TEST(DecodeTest, MinimodemsTransmissionWithFiguresAfterSpacesDecodesExactly) {
  if (!testing::MinimodemInstalled()) GTEST_SKIP() << "minimodem is not installed";
  TempDir dir;
  const std::string command = "cd '" + dir.Path().string() +
                              "' && printf 'CQ DE QZ1ABC UR 599 599 NR 014 73 TU\\n' | "
                              "minimodem --tx rtty -M 2125 -S 2295 -R 8000 -f in.wav";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const DecodeRun run = Decode(dir, "in.wav --unshift on");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "CQ DE QZ1ABC UR 599 599 NR 014 73 TU");
  EXPECT_EQ(run.err, "");
}

// Each word a transmission of its own, one straight after another on the same tones (as an
// operator sends word by word, or one macro after another with PTT held): the mark between
// them is longer than a stop bit and the phase jumps, and the next start comes at no multiple
// of the character period. As a UART, the receiver takes each start after the idle.
TEST(DecodeTest, MinimodemsTransmissionsOneStraightAfterAnotherDecodeExactly) {
  if (!testing::MinimodemInstalled()) GTEST_SKIP() << "minimodem is not installed";
  TempDir dir;
  const std::vector<std::string> words{"CQ", "CQ",  "DE",   "QZ1ABC", "QZ1ABC", "UR", "599",
                                       "NR", "014", "NAME", "ALEX",   "73",     "TU", "SK"};
  std::vector<float> samples;
  for (const std::string& word : words) {
    const std::string command = "cd '" + dir.Path().string() + "' && printf '" + word +
                                " ' | minimodem --tx rtty -M 2125 -S 2295 -R 8000 -f word.wav";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_EQ(AppendRecording(dir / "word.wav", samples), "");
  }
  ASSERT_EQ(WriteRecording(dir / "in.wav", kRecordingRate, samples), "");
  const DecodeRun run = Decode(dir, "in.wav --unshift on");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "CQ CQ DE QZ1ABC QZ1ABC UR 599 NR 014 NAME ALEX 73 TU SK ");
}

// A far station that retunes its tones 50 Hz up, or 40 Hz down, between two transmissions
// sent straight one after the other: each of minimodem's transmissions idles on mark before
// and after its characters, the tones jump in that idle, and every character after it
// comes out.
TEST(DecodeTest, MinimodemsTransmissionRetunedBetweenTwoLinesDecodesExactly) {
  if (!testing::MinimodemInstalled()) GTEST_SKIP() << "minimodem is not installed";
  for (const int jump : {50, -40}) {
    SCOPED_TRACE(jump);
    TempDir dir;
    std::vector<float> samples;
    for (const auto& [text, offset] : {std::pair{"CQ CQ DE QZ1ABC QZ1ABC 599 001 ", 0},
                                       std::pair{"QTH MOSCOW 73 TU 12345 SK", jump}}) {
      const std::string command = "cd '" + dir.Path().string() + "' && printf '" + text +
                                  "' | minimodem --tx rtty -M " + std::to_string(2125 + offset) +
                                  " -S " + std::to_string(2295 + offset) + " -R 8000 -f part.wav";
      ASSERT_EQ(std::system(command.c_str()), 0);
      ASSERT_EQ(AppendRecording(dir / "part.wav", samples), "");
    }
    ASSERT_EQ(WriteRecording(dir / "in.wav", kRecordingRate, samples), "");
    const DecodeRun run = Decode(dir, "in.wav --baud 45 --unshift on");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "CQ CQ DE QZ1ABC QZ1ABC 599 001 QTH MOSCOW 73 TU 12345 SK");
  }
}

TEST(DecodeTest, AFarRateOfFortyFiveOrFortySixPointThreeDecodesAtTheFortyFiveSetting) {
  for (const double baud : {45.0, 46.3, 44.0}) {
    SCOPED_TRACE(baud);
    TempDir dir;
    ASSERT_EQ(WriteRttyRecording(dir / "in.wav",
                                 FarStation(U"RYRY CQ DE QZ1ABC QZ1ABC\r\nTHE QUICK BROWN FOX\r\n"),
                                 {.baud = baud, .markSeconds = 0.5}),
              "");
    const DecodeRun run = Decode(dir, "in.wav --baud 45");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "RYRY CQ DE QZ1ABC QZ1ABC\nTHE QUICK BROWN FOX\n");
  }
}

// minimodem's transmission of the text at the rate ("rtty" for its 45.45 baud RTTY) into
// in.wav, behind the seconds of silence; what went wrong, empty when it was written.
std::string MinimodemRecording(const TempDir& dir, const std::string& text, const std::string& rate,
                               int sampleRate, int silence, const std::string& stopBits) {
  const std::string mode = rate == "rtty" ? "rtty" : rate + " --baudot --stopbits " + stopBits;
  const std::string command = "cd '" + dir.Path().string() + "' && printf '%s' '" + text +
                              "' | minimodem --tx " + mode + " -M 2125 -S 2295 -R " +
                              std::to_string(sampleRate) + " -f sent.wav 2>/dev/null";
  if (std::system(command.c_str()) != 0) return "minimodem failed: " + command;
  std::vector<float> samples(static_cast<std::size_t>(silence) *
                             static_cast<std::size_t>(sampleRate));
  if (std::string problem = AppendRecording(dir / "sent.wav", samples); !problem.empty())
    return problem;
  return WriteRecording(dir / "in.wav", sampleRate, samples);
}

struct FarRateRun {
  int setting;
  const char* rate;  // the far station's, as minimodem's transmitter takes it
  int sampleRate;
  int silence;  // seconds before the signal
  const char* text;
  const char* stopBits = "1.5";
};

TEST(DecodeTest, MinimodemsTransmissionAFewPercentOffTheSettingOrItsStopBitsDecodesExactly) {
  if (!testing::MinimodemInstalled()) GTEST_SKIP() << "minimodem is not installed";
  constexpr FarRateRun kRuns[] = {
      {100, "102", 8000, 0, "CQ CQ TEST DE QZ7XT"},
      {100, "103", 8000, 0, "CQ CQ TEST DE QZ7XT"},
      {100, "101", 48000, 2, "VVV VVV DE QZ2BH"},
      {100, "97", 48000, 2, "CQ CQ TEST DE QZ7XT"},
      {75, "76.5", 8000, 0, "TEST TEST 599"},
      {75, "77", 8000, 2, "CQ CQ TEST DE QZ7XT"},
      {75, "73", 48000, 0, "CQ CQ TEST DE QZ7XT"},
      {50, "51.5", 48000, 2, "CQ CQ TEST DE QZ7XT"},
      {50, "48.5", 8000, 0, "CQ CQ TEST DE QZ7XT"},
      {45, "44.55", 48000, 2, "THE QUICK BROWN FOX"},
      {45, "rtty", 48000, 2, "THE QUICK BROWN FOX"},
      {45, "46.5", 8000, 2, "CQ CQ TEST DE QZ7XT"},
      {45, "43.7", 8000, 0, "CQ CQ TEST DE QZ7XT"},
      // One or two stop bits, as a UART takes them too.
      {45, "45.45", 8000, 2, "CQ CQ TEST DE QZ7XT", "1"},
      {45, "45.45", 8000, 0, "CQ CQ TEST DE QZ7XT", "2"},
      {100, "101", 48000, 0, "CQ CQ TEST DE QZ7XT", "1"},
      {75, "74", 8000, 2, "CQ CQ TEST DE QZ7XT", "2"},
  };
  for (const FarRateRun& r : kRuns) {
    SCOPED_TRACE("--tx " + std::string(r.rate) + " --stopbits " + r.stopBits + " at the " +
                 std::to_string(r.setting) + " setting, " + std::to_string(r.sampleRate) + " Hz, " +
                 std::to_string(r.silence) + " s of silence before");
    TempDir dir;
    ASSERT_EQ(MinimodemRecording(dir, r.text, r.rate, r.sampleRate, r.silence, r.stopBits), "");
    const DecodeRun run =
        Decode(dir, "in.wav --baud " + std::to_string(r.setting) + " --unshift on");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, r.text);
  }
}

TEST(DecodeTest, ASteadyCarrierTenDbAboveTheSignalOutsideTheTonesCostsNoCharacter) {
  // A station tuning up 100 Hz below the mark, and 55 to 70 Hz from either tone, below and above
  // the pair and between the tones, from 3 s before the signal to the end of the recording, at
  // several phases and with more or less mark after the text: no character lost or changed,
  // none added where the carrier ends with the recording.
  std::vector<double> carriers = {2025.0};
  for (const double offset : {55.0, 60.0, 65.0, 70.0}) {
    for (const double carrier :
         {2125.0 - offset, 2125.0 + offset, 2295.0 - offset, 2295.0 + offset}) {
      carriers.push_back(carrier);
    }
  }
  for (std::size_t i = 0; i < carriers.size(); ++i) {
    const RecordingShape shape{.baud = 45.45,
                               .markSeconds = i % 2 == 0 ? 0.5 : 0.8,
                               .level = 0.2,
                               .carrier = carriers[i],
                               .carrierSeconds = 3.0,
                               .carrierPhase = 1.3 * static_cast<double>(i)};
    SCOPED_TRACE(::testing::Message() << shape.carrier << " Hz, phase " << shape.carrierPhase
                                      << ", " << shape.markSeconds << " s of mark after");
    TempDir dir;
    ASSERT_EQ(
        WriteRttyRecording(dir / "in.wav",
                           FarStation(U"CQ CQ DE QZ1ABC QZ1ABC\r\nUR 599 NR 014 TU\r\n"), shape),
        "");
    const DecodeRun run = Decode(dir, "in.wav --baud 45");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "CQ CQ DE QZ1ABC QZ1ABC\nUR 599 NR 014 TU\n");
  }
}

TEST(DecodeTest, ATransmissionEightyHzOffTuneLosesNoFirstCharacter) {
  // The tones are found and the first characters taken again from the audio before.
  for (const double offset : {80.0, -80.0}) {
    SCOPED_TRACE(offset);
    TempDir dir;
    ASSERT_EQ(WriteRttyRecording(dir / "in.wav", FarStation(U"CQ DE QZ1ABC\r\n"),
                                 {.baud = 45.45, .mark = 2125.0 + offset, .markSeconds = 0.1}),
              "");
    EXPECT_EQ(Decode(dir, "in.wav --baud 45").out, "CQ DE QZ1ABC\n");
  }
  if (!testing::MinimodemInstalled()) GTEST_SKIP() << "minimodem is not installed";
  TempDir dir;
  const std::string command = "cd '" + dir.Path().string() +
                              "' && printf 'CQ DE QZ1ABC K\\n' | "
                              "minimodem --tx rtty -M 2205 -S 2375 -R 8000 -f in.wav";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(Decode(dir, "in.wav").out, "CQ DE QZ1ABC K");
}

TEST(DecodeTest, TonesAndUnshiftComeFromTheConfigurationUnlessGiven) {
  TempDir dir;
  // Figures after a space without FIGS again: "599 TU" from a sender that expects unshift.
  std::string bytes = FarStation(U"UR ");
  bytes += std::string{27, 16, 24, 24, 4, 16, 7};
  ASSERT_EQ(WriteRttyRecording(dir / "in.wav", bytes,
                               {.baud = 45.45, .mark = 1275.0, .markSeconds = 0.5}),
            "");
  dir.WriteIni("[modem]\r\nmark=1275\r\n[rtty]\r\nunshift=on\r\n");
  EXPECT_EQ(Decode(dir, "in.wav").out, "UR 599 TU");
  EXPECT_EQ(Decode(dir, "in.wav --unshift off").out, "UR 599 57");
  EXPECT_NE(Decode(dir, "in.wav --mark 2125").out, "UR 599 TU") << "the option wins";
  TempDir bare;
  bare.CopyIn(dir / "in.wav", "in.wav");
  EXPECT_NE(Decode(bare, "in.wav --unshift on").out, "UR 599 TU") << "2125 Hz without the file";
  EXPECT_EQ(Decode(bare, "in.wav --mark 1275 --unshift on").out, "UR 599 TU");
}

TEST(DecodeTest, WhatCannotBeReadEndsWithStatusOneAndOneLine) {
  TempDir dir;
  dir.Write("text.wav", "not a sound file\n");
  for (const char* file : {"missing.wav", "text.wav"}) {
    const DecodeRun run = Decode(dir, file);
    EXPECT_EQ(run.status, 1) << file;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(file), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  const DecodeRun bad = Decode(dir, "text.wav --baud 44");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--baud 44"), std::string::npos) << bad.err;
}

TEST(DecodeTest, AValueThatCannotBeUsedIsNamedAsItWasGiven) {
  TempDir dir;
  ASSERT_EQ(WriteRttyRecording(dir / "in.wav", FarStation(U"CQ DE QZ1ABC"),
                               {.baud = 45.45, .markSeconds = 0.5}),
            "");
  dir.WriteIni("[modem]\r\nmark=abc\r\nshift=170\r\n");
  struct Case {
    const char* arguments;
    int status;
    const char* said;
  };
  for (const Case& c : {
           Case{"in.wav", 1, "stentor: [modem] mark=abc: not a number from 300 to 3500 Hz\n"},
           Case{"in.wav --mark 5000", 1,
                "stentor: --mark 5000: not a number from 300 to 3500 Hz\n"},
           Case{"in.wav --mark 2125 --shift 5", 1,
                "stentor: --shift 5: not a number from 20 to 1000 Hz\n"},
           Case{"in.wav --mark 2125 --reverse maybe", 1,
                "stentor: --reverse maybe: not on or off\n"},
           Case{"in.wav --baud 45.5", 2,
                "stentor: --baud 45.5: not 45 (45.45), 50, 75, 100, 300 or 1200\n"},
           Case{"in.wav other.wav", 2, "stentor: other.wav: one recording at a time\n"},
           Case{"in.wav --mark 2125 other.wav", 2, "stentor: other.wav: one recording at a time\n"},
       }) {
    const DecodeRun run = Decode(dir, c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.said) << c.arguments;
  }
  // The standard rate by the name operators give it is the 45 setting.
  EXPECT_EQ(Decode(dir, "in.wav --mark 2125 --baud 45.45").out, "CQ DE QZ1ABC");
}

}  // namespace
}  // namespace stentor::e2e
