#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "shell/key_commands.h"
#include "shell/program_fixture.h"

namespace stentor {
namespace {

using StartUpTest = ProgramTest;

TEST_F(StartUpTest, TitleOnTheDosScreenThenPortOpenedWithPttOff) {
  Start();
  auto& host = static_cast<RecordingScreenHost&>(pc_.Screen());
  EXPECT_EQ(host.PlainText(), "Stentor for dos\r\n");
  EXPECT_TRUE(host.FullScreen());
  EXPECT_EQ(com1_.Written(4), 0x09) << "PTT dropped right after the open";
  EXPECT_EQ(com1_.Written(3), 0x04) << "Baudot framing";
  EXPECT_EQ(Row(2, 45, 13), "COM1: 45 BAUD");
  EXPECT_EQ(Row(2, 70, 5), "QZ7XT");
  EXPECT_EQ(program_->Receiver().RxShift, kLtrs);
  EXPECT_EQ(program_->Transmit().TxState().TxShift, kRus);
  EXPECT_EQ(program_->ConsoleKit().ActiveWindow(), program_->Layout().Windows().TxWindow);
}

TEST_F(StartUpTest, ThePlatformsNoteOnThePortStandsInPlaceOfBaudAndFollowsTheLine) {
  std::string note = "8N1!";
  pc_.SetBiosWord(0, 0x3F8);
  program_.emplace(pc_, [&note](int index) { return index == 0 ? note : std::string(); });
  program_->StartUp();
  EXPECT_EQ(Row(2, 45, 17), "COM1: 45 8N1!    ");
  note = "lost";
  clock_.Advance(1'000'000);
  Pass();
  EXPECT_EQ(Row(2, 45, 17), "COM1: 45 lost    ");
  Extended(0x63);
  RunKeys();
  EXPECT_EQ(Row(2, 45, 17), "COM1:1200 lost   ");
}

class MissingIniTest : public ProgramTest {
 protected:
  MissingIniTest() : ProgramTest("") {}
};

TEST_F(MissingIniTest, MessageBelowTheTitleAndExitCodeZeroWithNoPortOpened) {
  pc_.SetBiosWord(0, 0x3F8);
  program_.emplace(pc_);
  try {
    program_->StartUp();
    FAIL() << "start-up went on without its configuration";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 0);
    EXPECT_TRUE(end.report.empty());
  }
  auto& host = static_cast<RecordingScreenHost&>(pc_.Screen());
  EXPECT_EQ(host.PlainText(), "Stentor for dos\r\nUnable to Open the INI File\r\n");
  EXPECT_FALSE(host.FullScreen());
  EXPECT_TRUE(com1_.Accesses().empty());
}

using ShutDownTest = ProgramTest;

TEST_F(ShutDownTest, AltXWhileKeyedUnkeysRestoresTheDosScreenAndEndsWithZero) {
  Start();
  Type("CQ");
  Extended(scan::kF10);
  RunKeys();
  ASSERT_TRUE(program_->Transmit().TxState().PttOn);
  Extended(scan::kAltX);
  EXPECT_EQ(RunKeys(), 0);
  EXPECT_EQ(com1_.Written(4), 0x00) << "the port is closed and RTS is down";
  EXPECT_EQ(Row(1, 1, 15), "Stentor for dos");
  EXPECT_EQ(Row(3, 1, 10), "          ");
  EXPECT_EQ(pc_.Video().CursorRow(), 2);
  EXPECT_EQ(pc_.Video().CursorColumn(), 1);
}

TEST_F(ShutDownTest, AltXNeverReachesTheCommands) {
  Start();
  Type("AB");
  Extended(scan::kAltX);
  EXPECT_EQ(RunKeys(), 0);
  EXPECT_EQ(program_->Transmit().TxState().TxBuffer.View(), "AB");
}

TEST_F(ShutDownTest, ClickOnTheExitMarkEndsOnlyThere) {
  Start();
  pc_.MouseDriver().SetInstalled(true);
  struct Click {
    int column, row;
    bool ends;
  };
  for (const Click& c : {Click{77, 1, false}, Click{78, 2, false}, Click{79, 1, false}}) {
    pc_.MouseDriver().NoteLeftPress(c.column, c.row);
    EXPECT_EQ(Pass(), std::nullopt) << c.column << "," << c.row;
  }
  pc_.MouseDriver().NoteLeftPress(78, 1);
  pc_.MouseDriver().NoteLeftPress(40, 10);
  EXPECT_EQ(Pass(), std::nullopt) << "only the last press of a pass counts";
  pc_.MouseDriver().NoteLeftPress(78, 1);
  EXPECT_EQ(Pass(), 0);
}

TEST_F(ShutDownTest, ExitChainReleasesThePortAfterARunTimeError) {
  Start();
  Extended(scan::kF10);
  RunKeys();
  try {
    pc_.DosServices().RunError(101, "test");
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 101);
  }
  pc_.DosServices().RunExitChain();
  EXPECT_EQ(com1_.Written(4), 0x00);
  EXPECT_EQ(com1_.Written(1), 0x00);
}

TEST_F(ShutDownTest, F9LogsWhatIsReceivedAndEveryEndWritesItOut) {
  clock_.SetDate({2003, 3, 7});
  clock_.SetTime({9, 41, 5, 0});
  Start();
  Extended(scan::kF9);
  RunKeys();
  EXPECT_EQ(Row(1, 53, 6), "LogOff");
  for (std::uint8_t code :
       {std::uint8_t{20}, std::uint8_t{6}, std::uint8_t{8}, std::uint8_t{2}}) {  // H I CR LF
    com1_.Receive(code);
    pc_.CatchUp();
    Pass();
  }
  Extended(scan::kAltX);
  EXPECT_EQ(RunKeys(), 0);
  pc_.DosServices().RunExitChain();
  std::ifstream in(dir_.Path() / "RTTYLOG.txt", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(
      bytes,
      "\r\n----------------------- logon on 7:3:2003--------------------------------------\r\n"
      "HI\r\n09:41>");
}

using MainLoopTest = ProgramTest;

TEST_F(MainLoopTest, BytesReceivedWhileTheEditorIsOpenAreShownAfterwards) {
  Start();
  Extended(scan::kF1);
  // The bytes arrive while the line editor waits for its key, then Esc ends the entry.
  clock_.SetWaitHook([this](Micros) {
    com1_.Receive(20);  // H
    pc_.CatchUp();
    com1_.Receive(9);  // D
    pc_.CatchUp();
    Key(0x1B);
    return true;
  });
  RunKeys();
  clock_.SetWaitHook([this](Micros) { return FeedPendingKeys(); });
  ASSERT_TRUE(program_->Serial().RxAvailable());
  while (program_->Serial().RxAvailable()) Pass();
  EXPECT_EQ(Row(4, 2, 2), "HD");
}

}  // namespace
}  // namespace stentor
