// The sound-card modem's library is opened only for a port wired to the modem: a program on the
// loopback plug or a serial port maps none of it, and a library that cannot be opened leaves the
// port absent, as a missing device does.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "key_sequences.h"
#include "pty_session.h"
#include "stentor_binary.h"
#include "temp_dir.h"

namespace stentor::e2e {
namespace {

// The files mapped into the process, from /proc/<pid>/maps.
std::string Maps(const PtySession& s) {
  std::ifstream in("/proc/" + std::to_string(s.Pid()) + "/maps");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool MapsAnySoundLibrary(const std::string& maps) {
  for (const char* library : {"stentor-audio", "libportaudio", "libsndfile", "libhamlib"}) {
    if (maps.find(library) != std::string::npos) return true;
  }
  return false;
}

TEST(ModemModuleTest, OnlyAPortWiredToTheModemMapsTheSoundAndRadioLibraries) {
  TempDir loopback("stentor-module");
  loopback.CopyIn(kExampleIni, TempDir::kIniName);
  PtySession onPlug(StentorOptions(loopback.Path()));
  ASSERT_TRUE(onPlug.WaitForText(1, "Alt-X eXit")) << onPlug.Dump();
  EXPECT_FALSE(MapsAnySoundLibrary(Maps(onPlug))) << Maps(onPlug);

  TempDir modem("stentor-module");
  modem.WriteIni("[comport]\r\nport=1\r\ncom1=wav:,out.wav\r\n");
  PtySession onModem(StentorOptions(modem.Path()));
  ASSERT_TRUE(onModem.WaitForText(1, "Alt-X eXit")) << onModem.Dump();
  EXPECT_NE(Maps(onModem).find("stentor-audio.so"), std::string::npos);
  for (PtySession* s : {&onPlug, &onModem}) {
    s->Send(keys::Alt('x'));
    EXPECT_EQ(s->WaitForExit(), ExitStatus::Exited(0));
  }
}

TEST(ModemModuleTest, WithoutTheModemsLibraryThePortIsAbsentAndTheEndSaysWhy) {
  TempDir dir("stentor-module");
  dir.WriteIni("[comport]\r\nport=1\r\ncom1=wav:,out.wav\r\n");
  PtyOptions options = StentorOptions(dir.Path());
  options.env["STENTOR_AUDIO_MODULE"] = (dir.Path() / "no-such-module.so").string();
  PtySession s(options);
  ASSERT_TRUE(s.WaitForText(1, "Alt-X eXit")) << s.Dump();
  EXPECT_TRUE(s.WaitUntil([&] { return s.Text(2, 45, 15) == "COM1: 45 absent"; })) << s.Dump();
  s.Send(keys::Alt('x'));
  EXPECT_EQ(s.WaitForExit(), ExitStatus::Exited(0));
  EXPECT_NE(s.RawOutput().find("wav:,out.wav: the sound-card modem's library cannot be loaded"),
            std::string::npos)
      << s.RawOutput();
  EXPECT_FALSE(std::filesystem::exists(dir / "out.wav")) << "nothing was recorded";
}

}  // namespace
}  // namespace stentor::e2e
