// The sound-card modem on a station's sound server over the network: COM1 is "audio:pulse"
// (ALSA's device for the PulseAudio client) with PULSE_SERVER naming a PulseAudio server of
// the test's own on 127.0.0.1, whose null sink plays a recording of an RTTY signal and whose
// source is that sink's monitor. Skipped where no such server can start.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "audio/wav_file.h"
#include "baudot_codes.h"
#include "modem/afsk_modulator.h"
#include "modem/character_frame.h"
#include "pty_session.h"
#include "pulse_server.h"
#include "stentor_binary.h"
#include "temp_dir.h"

namespace stentor::e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kSampleRate = 8000;

// The bytes as an RTTY signal at 45 baud 5N1.5, mark 2125 Hz, shift 170 Hz, with two seconds of
// mark tone before and after them.
void WriteSignal(const std::filesystem::path& path, std::string_view bytes) {
  AfskModulator modulator(kSampleRate, AfskTones{2125.0, 2295.0}, 0.5);
  modulator.SetFrame(CharacterFrame{45.0, 5, FrameParity::None, 3});
  WavWriter writer;
  std::string problem;
  ASSERT_TRUE(writer.Open(path.string(), kSampleRate, &problem)) << problem;
  std::vector<float> block(kSampleRate / 10);
  const auto mark = [&](int blocks) {
    for (int i = 0; i < blocks; ++i) {
      modulator.Generate(block, true);
      ASSERT_TRUE(writer.Write(block, &problem)) << problem;
    }
  };
  mark(5);
  for (char byte : bytes) modulator.Queue(static_cast<std::uint8_t>(byte));
  while (modulator.Backlog() > 0) mark(1);
  mark(5);
  writer.Close();
}

TEST(NetworkAudioTest, ASignalPlayedAtTheStationsServerIsDecodedIntoTheReceiveWindow) {
  PulseServer pulse;
  if (!pulse.Start()) GTEST_SKIP() << pulse.Why();
  TempDir dir;
  baudot::Sender far(baudot::kLtrs);
  const std::string bytes =
      std::string(1, static_cast<char>(baudot::kLtrs)) + far.AsFarStation(U"CQ DE QZ1ABC\r\n");
  ASSERT_NO_FATAL_FAILURE(WriteSignal(dir.Path() / "signal.wav", bytes));
  dir.WriteIni("[personal]\r\nmycall=QZ7XT\r\n[comport]\r\nport=1\r\ncom1=audio:pulse\r\n");
  PtyOptions options = StentorOptions(dir.Path());
  options.env["PULSE_SERVER"] = pulse.ServerString();
  options.env["HOME"] = pulse.Home().string();  // the client's cookie stays out of ours
  // In the sanitizer build: ALSA's PulseAudio plugin, unloaded at the end, leaves memory
  // behind that only it pointed to. The modem line's own paths are leak-checked by the tests
  // on recordings.
  options.env["ASAN_OPTIONS"] = "detect_leaks=0";
  PtySession s(options);
  ASSERT_TRUE(s.WaitForText(1, "Alt-X eXit")) << s.Dump();
  ASSERT_TRUE(s.WaitForText(2, "COM1: 45 BAUD")) << "the pulse device is there\n" << s.Dump();
  ASSERT_TRUE(pulse.Play(dir.Path() / "signal.wav"));
  EXPECT_TRUE(s.WaitForText(4, "CQ DE QZ1ABC", 20s)) << s.Dump();
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
}

}  // namespace
}  // namespace stentor::e2e
