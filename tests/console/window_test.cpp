#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "console_fixture.h"

namespace stentor {
namespace {

struct Layout {
  const char* title;
  int left, top, right, bottom;
  std::uint8_t textAttr, frameAttr;
  int titleColumn;
};

// The program's four windows.
constexpr std::array<Layout, 4> kLayouts{{
    {"RTTY Rx Window", 1, 3, 80, 15, 0x1E, 0x17, 34},
    {"RTTY OnLine TX Window", 1, 16, 80, 19, 0x0C, 0x02, 30},
    {"RTTY Tx Window", 1, 20, 80, 24, 0x0F, 0x07, 34},
    {"Enter the call", 20, 10, 60, 12, 0x8C, 0x07, 33},
}};
constexpr std::size_t kRx = 0, kOnline = 1, kTx = 2, kCall = 3;

class WindowTest : public FullScreenConsoleTest {
 protected:
  WindowHandle Build(const Layout& l, bool frame = true) {
    WindowHandle handle;
    console_.BuildWindow(handle, {.outer = {l.left, l.top, l.right, l.bottom},
                                  .frame = frame,
                                  .clear = true,
                                  .keep = true,
                                  .textAttr = l.textAttr,
                                  .frameAttr = l.frameAttr,
                                  .titleAttr = l.frameAttr,
                                  .title = l.title});
    return handle;
  }
  // The program's windows, shown as its screen shows them: Tx active.
  void BuildProgramScreen() {
    for (std::size_t i = 0; i < kLayouts.size(); ++i) windows_[i] = Build(kLayouts[i]);
    console_.PresentWindow(windows_[kRx]);
    console_.PresentWindow(windows_[kOnline]);
    console_.PresentWindow(windows_[kTx]);
  }
  std::array<WindowHandle, 4> windows_;
};

TEST_F(WindowTest, TheProgramsWindowsAreFramedWithTheirTitlesCentred) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(l.title);
    const WindowHandle handle = Build(l);
    console_.PresentWindow(handle);
    const std::string title = l.title;
    EXPECT_EQ(Text(l.top, l.titleColumn, static_cast<int>(title.size())), title);
    EXPECT_EQ(Char(l.top, l.titleColumn - 1), 0xCD);
    EXPECT_EQ(Char(l.top, l.titleColumn + static_cast<int>(title.size())), 0xCD);
    EXPECT_EQ(Char(l.top, l.left), 0xD5);
    EXPECT_EQ(Char(l.top, l.right), 0xB8);
    EXPECT_EQ(Char(l.bottom, l.left), 0xD4);
    EXPECT_EQ(Char(l.bottom, l.left + 1), 0xCD);
    EXPECT_EQ(Char(l.bottom, l.right), 0xBE);
    for (int row = l.top + 1; row < l.bottom; ++row) {
      EXPECT_EQ(Char(row, l.left), 0xB3);
      EXPECT_EQ(Char(row, l.right), 0xB3);
      EXPECT_EQ(Attr(row, l.left), l.frameAttr);
      EXPECT_EQ(Text(row, l.left + 1, l.right - l.left - 1),
                std::string(l.right - l.left - 1, ' '));
      for (int column = l.left + 1; column < l.right; ++column) {
        ASSERT_EQ(Attr(row, column), l.textAttr);
      }
    }
    EXPECT_EQ(Attr(l.top, l.titleColumn), l.frameAttr);
    EXPECT_EQ(Attr(l.bottom, l.right), l.frameAttr);
    EXPECT_EQ(console_.ActiveWindow(), handle);
    EXPECT_EQ(console_.TextColour(), l.textAttr);
    EXPECT_EQ(console_.ScreenColumn(), l.left + 1);
    EXPECT_EQ(console_.ScreenRow(), l.top + 1);
    EXPECT_EQ(pc_.Video().CursorColumn(), l.left + 1);
    EXPECT_EQ(pc_.Video().CursorRow(), l.top + 1);
  }
}

TEST_F(WindowTest, TheTitleHasItsOwnColour) {
  WindowHandle handle;
  console_.BuildWindow(handle, {.outer = {1, 3, 80, 15},
                                .frame = true,
                                .clear = true,
                                .keep = true,
                                .textAttr = 0x1E,
                                .frameAttr = 0x17,
                                .titleAttr = 0x4F,
                                .title = "RTTY Rx Window"});
  console_.PresentWindow(handle);
  EXPECT_EQ(Attr(3, 34), 0x4F);
  EXPECT_EQ(Attr(3, 33), 0x17);
}

TEST_F(WindowTest, ATitleTooLongForTheBorderIsCutBetweenTheCorners) {
  WindowHandle handle;
  console_.BuildWindow(handle, {.outer = {10, 5, 15, 8},
                                .frame = true,
                                .clear = true,
                                .keep = true,
                                .textAttr = 0x07,
                                .frameAttr = 0x07,
                                .titleAttr = 0x07,
                                .title = "ABCDEFGH"});
  console_.PresentWindow(handle);
  EXPECT_EQ(Text(5, 10, 6),
            "\xD5"
            "ABCD\xB8");
}

TEST_F(WindowTest, AWindowTwoCellsWideOrHighHasNoFrame) {
  struct Case {
    int left, top, right, bottom;
  };
  for (const Case c : {Case{10, 5, 11, 9}, Case{10, 5, 30, 6}, Case{10, 5, 10, 5}}) {
    SCOPED_TRACE(c.right);
    WindowHandle handle;
    console_.BuildWindow(handle, {.outer = {c.left, c.top, c.right, c.bottom},
                                  .frame = true,
                                  .clear = true,
                                  .keep = true,
                                  .textAttr = 0x1F,
                                  .frameAttr = 0x07,
                                  .titleAttr = 0x07,
                                  .title = "T"});
    console_.PresentWindow(handle);
    for (int row = c.top; row <= c.bottom; ++row) {
      EXPECT_EQ(Text(row, c.left, c.right - c.left + 1), std::string(c.right - c.left + 1, ' '));
      EXPECT_EQ(Attr(row, c.left), 0x1F);
    }
    EXPECT_EQ(console_.ScreenColumn(), c.left);
    EXPECT_EQ(console_.ScreenRow(), c.top);
    console_.DropWindow(handle);
  }
}

TEST_F(WindowTest, AWindowBuiltWithoutFrameUsesItsWholeRectangle) {
  WindowHandle handle;
  console_.BuildWindow(handle, {.outer = {10, 5, 20, 8},
                                .frame = false,
                                .clear = true,
                                .keep = true,
                                .textAttr = 0x1F,
                                .frameAttr = 0x07,
                                .titleAttr = 0x07,
                                .title = "T"});
  console_.PresentWindow(handle);
  EXPECT_EQ(Char(5, 10), ' ');
  EXPECT_EQ(console_.ScreenColumn(), 10);
  EXPECT_EQ(console_.ScreenRow(), 5);
}

TEST_F(WindowTest, OutputScrollsInsideTheFrame) {
  BuildProgramScreen();
  console_.ConsolePut("one\r\ntwo\r\nthree\r\nfour");
  EXPECT_EQ(Text(21, 2, 5), "two  ");
  EXPECT_EQ(Text(22, 2, 5), "three");
  EXPECT_EQ(Text(23, 2, 5), "four ");
  EXPECT_EQ(Char(20, 34), 'R');
  EXPECT_EQ(Char(24, 2), 0xCD);
  EXPECT_EQ(Char(21, 1), 0xB3);
  EXPECT_EQ(Char(21, 80), 0xB3);
  EXPECT_EQ(Char(19, 2), 0xCD);  // the window above is untouched
}

TEST_F(WindowTest, BuildingShowsNothing) {
  const auto before = Cells();
  const WindowHandle handle = Build(kLayouts[kRx]);
  EXPECT_FALSE(handle.Empty());
  EXPECT_FALSE(console_.Shown(handle));
  EXPECT_TRUE(console_.ActiveWindow().Empty());
  EXPECT_EQ(Cells(), before);
}

TEST_F(WindowTest, DroppingASingleWindowRestoresExactlyTheCoveredCells) {
  const auto before = Cells();
  WindowHandle handle = Build(kLayouts[kCall]);
  console_.PresentWindow(handle);
  console_.ConsolePut("DL1ABC");
  console_.DropWindow(handle);
  EXPECT_EQ(Cells(), before);
  EXPECT_TRUE(handle.Empty());
  EXPECT_TRUE(console_.ActiveWindow().Empty());
}

// Overlapping windows, dropped in every order: each drop leaves the screen as if the window
// had never been there.
TEST_F(WindowTest, DroppingOverlappingWindowsInAnyOrderRestoresTheScreen) {
  const Layout overlapping[] = {
      {"A", 5, 3, 40, 15, 0x1E, 0x17, 0},
      {"B", 20, 8, 60, 20, 0x2F, 0x27, 0},
      {"C", 30, 1, 50, 12, 0x4E, 0x47, 0},
      {"D", 1, 18, 80, 25, 0x0F, 0x07, 0},
  };
  std::array<int, 4> order{0, 1, 2, 3};
  do {
    SCOPED_TRACE(::testing::PrintToString(order));
    const auto before = Cells();
    std::array<WindowHandle, 4> handles;
    for (std::size_t i = 0; i < 4; ++i) {
      handles[i] = Build(overlapping[i]);
      console_.PresentWindow(handles[i]);
      console_.ConsolePut(std::string("window ") + overlapping[i].title);
    }
    // Some raising and writing, so that contents move between the screen and the windows.
    console_.RaiseWindow(handles[0]);
    console_.ConsolePut("!");
    console_.RaiseWindow(handles[2]);
    console_.RaiseWindow(handles[1]);
    console_.ConsolePut("?");

    for (const int victim : order) {
      console_.DropWindow(handles[static_cast<std::size_t>(victim)]);
    }
    ASSERT_EQ(Cells(), before);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(WindowTest, DroppingALowerWindowLeavesTheUpperOnesAsTheyWere) {
  const auto pattern = Cells();
  WindowHandle rx = Build(kLayouts[kRx]);
  console_.PresentWindow(rx);
  console_.ConsolePut("received");
  WindowHandle call = Build(kLayouts[kCall]);
  console_.PresentWindow(call);
  console_.ConsolePut("DL1ABC");
  const auto withBoth = Cells();

  console_.DropWindow(rx);
  const auto afterDrop = Cells();
  for (int row = 1; row <= VideoMemory::kRows; ++row) {
    for (int column = 1; column <= VideoMemory::kColumns; ++column) {
      const bool inCall = row >= 10 && row <= 12 && column >= 20 && column <= 60;
      const auto& expected = inCall ? withBoth : pattern;
      const std::size_t at = 2 * VideoMemory::CellIndex(row, column);
      ASSERT_EQ(afterDrop[at], expected[at]) << row << "," << column;
      ASSERT_EQ(afterDrop[at + 1], expected[at + 1]) << row << "," << column;
    }
  }
  EXPECT_EQ(console_.ActiveWindow(), call);
  console_.DropWindow(call);
  EXPECT_EQ(Cells(), pattern);
}

TEST_F(WindowTest, RaisingACoveredWindowBringsItsContentsBackOnTop) {
  WindowHandle rx = Build(kLayouts[kRx]);
  console_.PresentWindow(rx);
  console_.PlaceCursor(1, 8);
  console_.ConsolePut(std::string(78, 'r'));
  WindowHandle call = Build(kLayouts[kCall]);
  console_.PresentWindow(call);
  console_.ConsolePut("DL1ABC");
  EXPECT_EQ(Text(11, 21, 6), "DL1ABC");

  console_.RaiseWindow(rx);
  EXPECT_EQ(Text(11, 20, 41), std::string(41, 'r'));
  EXPECT_EQ(Attr(11, 20), 0x1E);
  EXPECT_EQ(console_.ActiveWindow(), rx);

  console_.RaiseWindow(call);
  EXPECT_EQ(Text(11, 21, 6), "DL1ABC");
  EXPECT_EQ(Char(10, 20), 0xD5);
  EXPECT_EQ(Attr(11, 21), 0x8C);
  EXPECT_EQ(console_.ActiveWindow(), call);
}

// The program writes straight into screen cells, also into those of a window (the receive
// window recolours words): what a window shows when it is covered is what it gets back.
TEST_F(WindowTest, CellsWrittenStraightIntoAWindowSurviveBeingCovered) {
  const auto pattern = Cells();
  WindowHandle rx = Build(kLayouts[kRx]);
  console_.PresentWindow(rx);
  console_.PlaceCursor(20, 8);
  console_.ConsolePut("CQ CQ DE QZ7XT");
  pc_.Video().SetAttr(11, 24, 0x1A);  // "DE" recoloured, under the call window to come
  pc_.Video().SetAttr(11, 25, 0x1A);
  pc_.Video().SetAttr(11, 70, 0x1C);  // a cell the call window never covers

  WindowHandle call = Build(kLayouts[kCall]);
  console_.PresentWindow(call);
  console_.ConsolePut("QZ7XT");
  pc_.Video().SetAttr(11, 21, 0x8A);  // and one in the call window
  console_.RaiseWindow(rx);
  EXPECT_EQ(Text(11, 21, 14), "CQ CQ DE QZ7XT");
  EXPECT_EQ(Attr(11, 24), 0x1A);
  EXPECT_EQ(Attr(11, 25), 0x1A);
  EXPECT_EQ(Attr(11, 26), 0x1E);
  EXPECT_EQ(Attr(11, 70), 0x1C);

  // Recoloured while the call window lies under it.
  pc_.Video().SetAttr(11, 31, 0x1B);
  console_.RaiseWindow(call);
  EXPECT_EQ(Text(11, 21, 5), "QZ7XT");
  EXPECT_EQ(Attr(11, 21), 0x8A);
  EXPECT_EQ(Attr(11, 22), 0x8C);
  console_.RaiseWindow(rx);
  EXPECT_EQ(Attr(11, 31), 0x1B);
  EXPECT_EQ(Attr(11, 24), 0x1A);

  console_.DropWindow(rx);
  EXPECT_EQ(Text(11, 21, 5), "QZ7XT");
  EXPECT_EQ(Attr(11, 21), 0x8A);
  console_.DropWindow(call);
  EXPECT_EQ(Cells(), pattern);
}

TEST_F(WindowTest, EachWindowKeepsItsOwnCursorAndColour) {
  BuildProgramScreen();
  console_.ConsolePut("typed");
  console_.FocusWindow(windows_[kRx]);
  console_.SetTextColour(0x1A);
  console_.ConsolePut("rx");
  console_.FocusWindow(windows_[kOnline]);
  console_.ConsolePut("ON");
  console_.FocusWindow(windows_[kTx]);
  EXPECT_EQ(console_.TextColour(), 0x0F);
  EXPECT_EQ(console_.ScreenColumn(), 7);
  EXPECT_EQ(console_.ScreenRow(), 21);
  EXPECT_EQ(pc_.Video().CursorColumn(), 7);
  EXPECT_EQ(pc_.Video().CursorRow(), 21);
  console_.ConsolePut("!");
  console_.FocusWindow(windows_[kRx]);
  EXPECT_EQ(console_.TextColour(), 0x1A);
  console_.ConsolePut("?");
  EXPECT_EQ(Text(21, 2, 6), "typed!");
  EXPECT_EQ(Text(4, 2, 3), "rx?");
  EXPECT_EQ(Attr(4, 4), 0x1A);
  EXPECT_EQ(Text(17, 2, 2), "ON");
  EXPECT_EQ(Attr(17, 2), 0x0C);

  // Also across a covering window.
  console_.FocusWindow(windows_[kCall]);
  console_.ConsolePut("call");
  console_.FocusWindow(windows_[kRx]);
  EXPECT_EQ(console_.ScreenColumn(), 5);
  EXPECT_EQ(console_.ScreenRow(), 4);
  console_.FocusWindow(windows_[kCall]);
  EXPECT_EQ(console_.ScreenColumn(), 25);
  EXPECT_EQ(console_.ScreenRow(), 11);
  EXPECT_EQ(console_.TextColour(), 0x8C);
}

TEST_F(WindowTest, SwitchingAmongWindowsThatDoNotOverlapChangesNoCell) {
  BuildProgramScreen();
  const auto before = Cells();
  for (const std::size_t w : {kRx, kOnline, kTx, kRx, kTx, kOnline}) {
    console_.FocusWindow(windows_[w]);
    EXPECT_EQ(console_.ActiveWindow(), windows_[w]);
  }
  EXPECT_EQ(Cells(), before);
}

TEST_F(WindowTest, FocusPresentsAHiddenWindowAndRaisesAShownOne) {
  BuildProgramScreen();
  console_.FocusWindow(windows_[kCall]);
  EXPECT_TRUE(console_.Shown(windows_[kCall]));
  EXPECT_EQ(Char(10, 33), 'E');
  console_.FocusWindow(windows_[kRx]);
  EXPECT_EQ(Char(10, 33), ' ');
  EXPECT_EQ(Attr(10, 33), 0x1E);
  console_.FocusWindow(windows_[kCall]);
  EXPECT_EQ(Char(10, 33), 'E');
  EXPECT_EQ(console_.ActiveWindow(), windows_[kCall]);
}

TEST_F(WindowTest, PresentingAShownWindowChangesNothing) {
  BuildProgramScreen();
  console_.ConsolePut("typed");
  const auto before = Cells();
  console_.PresentWindow(windows_[kRx]);
  EXPECT_EQ(Cells(), before);
  EXPECT_EQ(console_.ActiveWindow(), windows_[kTx]);
  EXPECT_EQ(console_.ScreenColumn(), 7);
}

TEST_F(WindowTest, RaisingAHiddenWindowChangesNothing) {
  BuildProgramScreen();
  const auto before = Cells();
  console_.RaiseWindow(windows_[kCall]);
  EXPECT_EQ(Cells(), before);
  EXPECT_FALSE(console_.Shown(windows_[kCall]));
  EXPECT_EQ(console_.ActiveWindow(), windows_[kTx]);
}

TEST_F(WindowTest, AfterTheActiveWindowIsDroppedTheTopOneIsActive) {
  BuildProgramScreen();
  console_.FocusWindow(windows_[kOnline]);
  console_.FocusWindow(windows_[kRx]);
  console_.DropWindow(windows_[kRx]);
  EXPECT_EQ(console_.ActiveWindow(), windows_[kOnline]);
  console_.DropWindow(windows_[kTx]);
  console_.DropWindow(windows_[kOnline]);
  EXPECT_TRUE(console_.ActiveWindow().Empty());
  console_.DropWindow(windows_[kCall]);  // never shown
  EXPECT_TRUE(windows_[kCall].Empty());
  // With no window left, output goes to the whole screen again.
  console_.SetTextArea(1, 1, 80, 25);
  console_.PlaceCursor(1, 25);
  console_.ConsolePut("bye");
  EXPECT_EQ(Text(25, 1, 3), "bye");
}

TEST_F(WindowTest, EmptyAndDroppedHandlesAreHarmless) {
  BuildProgramScreen();
  WindowHandle dropped = windows_[kRx];
  console_.DropWindow(windows_[kRx]);
  const auto before = Cells();
  WindowHandle empty;
  console_.PresentWindow(empty);
  console_.RaiseWindow(dropped);
  console_.FocusWindow(dropped);
  console_.DropWindow(dropped);
  console_.DropWindow(empty);
  EXPECT_EQ(Cells(), before);
  EXPECT_FALSE(console_.Shown(dropped));
  EXPECT_EQ(console_.ActiveWindow(), windows_[kTx]);
}

TEST_F(WindowTest, BuildingIntoAHandleInUseDropsItsWindowFirst) {
  const auto before = Cells();
  WindowHandle handle = Build(kLayouts[kCall]);
  console_.PresentWindow(handle);
  console_.BuildWindow(handle, {.outer = {1, 1, 10, 5},
                                .frame = true,
                                .clear = true,
                                .keep = true,
                                .textAttr = 0x07,
                                .frameAttr = 0x07,
                                .titleAttr = 0x07,
                                .title = ""});
  EXPECT_EQ(Cells(), before);
  EXPECT_FALSE(console_.Shown(handle));
}

TEST_F(WindowTest, CornersOffTheScreenAreBroughtOntoIt) {
  WindowHandle handle;
  console_.BuildWindow(handle, {.outer = {-5, 20, 200, 40},
                                .frame = true,
                                .clear = true,
                                .keep = true,
                                .textAttr = 0x1F,
                                .frameAttr = 0x07,
                                .titleAttr = 0x07,
                                .title = ""});
  console_.PresentWindow(handle);
  EXPECT_EQ(Char(20, 1), 0xD5);
  EXPECT_EQ(Char(25, 80), 0xBE);
  console_.ConsolePut(std::string(400, 'x'));
  console_.DropWindow(handle);
}

TEST_F(WindowTest, TheTextAreaCanBeNarrowedInsideAWindow) {
  BuildProgramScreen();
  console_.FocusWindow(windows_[kRx]);
  console_.SetTextArea(10, 5, 20, 6);
  console_.ConsolePut("inside");
  EXPECT_EQ(Text(5, 10, 6), "inside");
  console_.FocusWindow(windows_[kTx]);
  console_.FocusWindow(windows_[kRx]);
  EXPECT_EQ(console_.ScreenColumn(), 16);
  EXPECT_EQ(console_.ScreenRow(), 5);
}

}  // namespace
}  // namespace stentor
