// The sound-card modem on a station's sound server over the network: COM1 is "audio:pulse"
// (ALSA's device for the PulseAudio client) with PULSE_SERVER naming a PulseAudio server of
// the test's own on 127.0.0.1, whose null sink plays a recording of an RTTY signal and whose
// source is that sink's monitor. Skipped where no such server can start.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "baudot_codes.h"
#include "pty_session.h"
#include "pulse_server.h"
#include "rtty_recording.h"
#include "stentor_binary.h"
#include "temp_dir.h"

namespace stentor::e2e {
namespace {

using namespace std::chrono_literals;

TEST(NetworkAudioTest, ASignalPlayedAtTheStationsServerIsDecodedIntoTheReceiveWindow) {
  PulseServer pulse;
  if (!pulse.Start()) GTEST_SKIP() << pulse.Why();
  TempDir dir;
  baudot::Sender far(baudot::kLtrs);
  const std::string bytes =
      std::string(1, static_cast<char>(baudot::kLtrs)) + far.AsFarStation(U"CQ DE QZ1ABC\r\n");
  ASSERT_EQ(WriteRttyRecording(dir.Path() / "signal.wav", bytes, {.markSeconds = 0.5}), "");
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

// The sound libraries write their complaints to standard error while a device runs (ALSA's
// "overrun occurred", PortAudio's "Expression ... failed" once the server has gone): none of
// it may reach the screen, which would scroll and garble it until the next full redraw.
TEST(NetworkAudioTest, TheSoundLibrariesComplaintsWhenTheServerGoesAwayStayOffTheScreen) {
  PulseServer pulse;
  if (!pulse.Start()) GTEST_SKIP() << pulse.Why();
  TempDir dir;
  dir.WriteIni("[personal]\r\nmycall=QZ7XT\r\n[comport]\r\nport=1\r\ncom1=audio:pulse\r\n");
  PtyOptions options = StentorOptions(dir.Path());
  options.env["PULSE_SERVER"] = pulse.ServerString();
  options.env["HOME"] = pulse.Home().string();
  options.env["ASAN_OPTIONS"] = "detect_leaks=0";
  PtySession s(options);
  ASSERT_TRUE(s.WaitForText(2, "COM1: 45 BAUD")) << s.Dump();
  s.Send("de qz7xt");
  ASSERT_TRUE(s.WaitForText(21, "de qz7xt")) << s.Dump();
  pulse.Stop();
  ASSERT_TRUE(s.WaitForText(2, "COM1: 45 lost", 20s)) << s.Dump();
  // What the libraries said shows within a moment of the loss; the screen is read after it.
  s.Send("k");
  ASSERT_TRUE(s.WaitForText(21, "de qz7xtk")) << s.Dump();
  EXPECT_TRUE(s.WaitForText(1, "Alt-X eXit")) << "row 1 not scrolled away\n" << s.Dump();
  for (int row = 1; row <= s.Rows(); ++row) {
    EXPECT_EQ(s.RowText(row).find("ALSA"), std::string::npos) << s.Dump();
    EXPECT_EQ(s.RowText(row).find("xpression"), std::string::npos) << s.Dump();
  }
  EXPECT_EQ(s.Text(21, 11, 69), std::string(69, ' ')) << s.Dump();
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
}

}  // namespace
}  // namespace stentor::e2e
