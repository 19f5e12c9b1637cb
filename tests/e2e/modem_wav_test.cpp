// The sound-card modem end to end: COM1 wired to a recording of an RTTY signal made by our own
// modulator; the program decodes it into the receive window as from a terminal unit.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "audio/wav_file.h"
#include "baudot_codes.h"
#include "modem/afsk_demodulator.h"
#include "modem/afsk_modulator.h"
#include "modem/character_frame.h"
#include "pty_session.h"
#include "rtty_recording.h"
#include "stentor_binary.h"
#include "support/minimodem.h"
#include "temp_dir.h"

namespace stentor::e2e {
namespace {

constexpr int kSampleRate = kRecordingRate;

TEST(ModemWavTest, ARecordedSignalIsDecodedIntoTheReceiveWindowWithColours) {
  TempDir dir;
  baudot::Sender far(31);
  const std::string bytes = std::string(1, '\x1F') + far.AsFarStation(U"CQ DE QZ1ABC\r\n");
  ASSERT_EQ(WriteRttyRecording(dir.Path() / "in.wav", bytes), "");
  dir.WriteIni("[personal]\r\nmycall=QZ7XT\r\n[comport]\r\nport=1\r\ncom1=wav:" +
               (dir.Path() / "in.wav").string() + "\r\n");
  PtySession s(StentorOptions(dir.Path()));
  ASSERT_TRUE(s.WaitForText(1, "Alt-X eXit")) << s.Dump();
  EXPECT_TRUE(s.WaitForText(2, "COM1: 45 BAUD")) << "a modem line holds any framing\n" << s.Dump();
  ASSERT_TRUE(s.WaitForText(4, "CQ DE QZ1ABC", std::chrono::seconds(15))) << s.Dump();
  const Cell cq = s.CellAt(4, 2);
  EXPECT_TRUE(cq.foreground == 10 || (cq.foreground == 2 && cq.bold)) << "CQ in light green";
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
}

// A recording of the text as minimodem's RTTY transmitter sends it (45.45 baud, no LTRS after
// a space); false when minimodem is not installed.
bool MinimodemSends(const std::filesystem::path& wav, const std::string& text) {
  if (!testing::MinimodemInstalled()) return false;
  const std::string command =
      "minimodem --tx rtty -M 2125 -S 2295 -R 8000 -f '" + wav.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "w");
  if (pipe == nullptr) return false;
  std::fwrite(text.data(), 1, text.size(), pipe);
  return ::pclose(pipe) == 0;
}

TEST(ModemWavTest, MinimodemsTransmissionWithFiguresAfterSpacesShowsExactly) {
  TempDir dir;
  const std::filesystem::path in = dir.Path() / "minimodem.wav";
  if (!MinimodemSends(in, "QZ7XT DE QZ1ABC UR 599 599 NR 014 TU\n")) {
    GTEST_SKIP() << "minimodem is not installed";
  }
  dir.WriteIni("[personal]\r\nmycall=QZ7XT\r\n[comport]\r\nport=1\r\ncom1=wav:" + in.string() +
               "\r\n[rtty]\r\nunshift=on\r\n");
  PtySession s(StentorOptions(dir.Path()));
  ASSERT_TRUE(s.WaitForText(1, "USOS")) << s.Dump();
  ASSERT_TRUE(s.WaitForText(4, "QZ7XT DE QZ1ABC UR 599 599 NR 014 TU", std::chrono::seconds(20)))
      << s.Dump();
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
}

// What minimodem, an independent RTTY modem, decodes from a recording; nothing when it is not
// installed.
std::optional<std::string> MinimodemDecodes(const std::filesystem::path& wav) {
  if (!testing::MinimodemInstalled()) return std::nullopt;
  const std::string command =
      "minimodem --rx rtty -q -M 2125 -S 2295 -f '" + wav.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string text;
  char buffer[256];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  ::pclose(pipe);
  return text;
}

TEST(ModemWavTest, TypedTextSentWithF10IsRecordedAsAfskThatMinimodemDecodes) {
  TempDir dir;
  const std::filesystem::path out = dir.Path() / "out.wav";
  dir.WriteIni("[personal]\r\nmycall=QZ7XT\r\n[comport]\r\nport=1\r\ncom1=wav:," + out.string() +
               "\r\n");
  PtySession s(StentorOptions(dir.Path()));
  ASSERT_TRUE(s.WaitUntil([&] { return s.Cursor() == Position{21, 2}; })) << s.Dump();
  s.Send("ryry de qz7xt");
  s.Send(keys::kEnter);
  ASSERT_TRUE(s.WaitForText(21, "ryry de qz7xt")) << s.Dump();
  s.Send(keys::F(10));
  // Sent when the on-line window shows the line end: the cursor moves to its second row.
  ASSERT_TRUE(s.WaitForText(17, "RYRY DE QZ7XT", std::chrono::seconds(10))) << s.Dump();
  ASSERT_TRUE(s.WaitUntil([&] { return s.Cursor().row == 18; }, std::chrono::seconds(5)))
      << s.Dump();
  s.Send(keys::F(10));
  ASSERT_TRUE(s.WaitForText(21, "              ", std::chrono::seconds(5))) << s.Dump();
  s.Send(keys::Alt('x'));
  ASSERT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
  const auto decoded = MinimodemDecodes(out);
  if (!decoded) GTEST_SKIP() << "minimodem is not installed";
  EXPECT_NE(decoded->find("RYRY DE QZ7XT"), std::string::npos) << *decoded;
}

// The text our own demodulator reads from a recording at 45 baud: letters and figures as sent,
// line ends left out.
std::string OurDecoding(const std::filesystem::path& wav) {
  WavReader reader;
  std::string problem;
  if (!reader.Open(wav.string(), &problem)) return "(" + problem + ")";
  AfskDemodulator demodulator({.sampleRate = reader.SampleRate(),
                               .tones = {2125.0, 2295.0},
                               .frame = CharacterFrame{45.0, 5, FrameParity::None, 3}});
  std::vector<float> block(4096);
  while (const std::size_t got = reader.Read(block)) demodulator.Feed(std::span(block).first(got));
  demodulator.Feed(std::vector<float>(kSampleRate, 0.0F));
  std::string text;
  std::uint8_t shift = baudot::kLtrs;
  for (const std::uint8_t code : demodulator.TakeBytes()) {
    if (code == baudot::kLtrs || code == baudot::kFigs) shift = code;
    const auto c = baudot::Character(shift, code);
    if (c && *c >= U' ' && *c < 0x80) text += static_cast<char>(*c);
  }
  return text;
}

// Types the text, sends it with F10 and unkeys once the on-line window shows it.
void SendWithF10(PtySession& s, std::string_view typed, std::string_view shown) {
  s.Send(typed);
  s.Send(keys::kEnter);
  s.Send(keys::F(10));
  ASSERT_TRUE(s.WaitForText(17, shown, std::chrono::seconds(10))) << s.Dump();
  ASSERT_TRUE(s.WaitUntil([&] { return s.Cursor().row == 18; }, std::chrono::seconds(5)))
      << s.Dump();
  s.Send(keys::F(10));
  ASSERT_TRUE(s.WaitForText(21, "              ", std::chrono::seconds(5))) << s.Dump();
}

TEST(ModemWavTest, ARecordingOfWhatIsSentSurvivesReopeningsAndIsWholeWhileTheProgramRuns) {
  TempDir dir;
  const std::filesystem::path out = dir.Path() / "out.wav";
  dir.WriteIni("[personal]\r\nmycall=QZ7XT\r\n[comport]\r\nport=1\r\ncom1=wav:," + out.string() +
               "\r\n");
  PtySession s(StentorOptions(dir.Path()));
  ASSERT_TRUE(s.WaitUntil([&] { return s.Cursor() == Position{21, 2}; })) << s.Dump();
  SendWithF10(s, "ryry", "RYRY");
  // A new speed and the ASCII switch there and back reopen the port.
  s.Send(keys::F(1, keys::kCtrl));
  s.Send(keys::F(4));
  ASSERT_TRUE(s.WaitForText(1, "BAUDO")) << s.Dump();
  s.Send(keys::F(4));
  ASSERT_TRUE(s.WaitForText(1, "ASCII")) << s.Dump();
  EXPECT_NE(OurDecoding(out).find("RYRY"), std::string::npos)
      << "whole while the program runs: " << OurDecoding(out);
  SendWithF10(s, "de qz7xt", "DE QZ7XT");
  s.Send(keys::Alt('x'));
  ASSERT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
  const std::string decoded = OurDecoding(out);
  EXPECT_NE(decoded.find("RYRY"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("DE QZ7XT"), std::string::npos) << decoded;
  EXPECT_LT(decoded.find("RYRY"), decoded.find("DE QZ7XT")) << decoded;
}

TEST(ModemWavTest, ASpeedKeyWhileARecordingPlaysDoesNotStartItAgain) {
  // The recording is the air: a new speed reopens the port and the text goes on from there;
  // what was received does not come again in the window (and the log).
  TempDir dir;
  baudot::Sender far(31);
  const std::string bytes = std::string(1, '\x1F') +
                            far.AsFarStation(U"CQ DE QZ1ABC QZ1ABC\r\nNAME ALEX QTH LAKEVIEW\r\n");
  ASSERT_EQ(WriteRttyRecording(dir.Path() / "in.wav", bytes), "");
  dir.WriteIni("[personal]\r\nmycall=QZ7XT\r\n[comport]\r\nport=1\r\ncom1=wav:" +
               (dir.Path() / "in.wav").string() + "\r\n");
  PtySession s(StentorOptions(dir.Path()));
  ASSERT_TRUE(s.WaitForText(4, "CQ DE QZ1ABC", std::chrono::seconds(15))) << s.Dump();
  s.Send(keys::F(1, keys::kCtrl));
  ASSERT_TRUE(s.WaitUntil(
      [&] {
        for (int row = 4; row <= 13; ++row) {
          if (s.RowText(row).find("LAKEVIEW") != std::string::npos) return true;
        }
        return false;
      },
      std::chrono::seconds(15)))
      << s.Dump();
  int calls = 0;
  for (int row = 4; row <= 13; ++row) {
    const std::string text = s.RowText(row);
    for (auto at = text.find("CQ DE"); at != std::string::npos; at = text.find("CQ DE", at + 1)) {
      ++calls;
    }
  }
  EXPECT_EQ(calls, 1) << s.Dump();
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
}

}  // namespace
}  // namespace stentor::e2e
