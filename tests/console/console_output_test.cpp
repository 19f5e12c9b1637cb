#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console_fixture.h"

namespace stentor {
namespace {

using OutputTest = FullScreenConsoleTest;

TEST_F(PcTest, StartsOnTheWholeScreenAtTheHardwareCursorInItsColour) {
  pc_.Video().SetCursor(5, 10);
  pc_.Video().SetAttr(5, 10, 0x3A);
  Console console(pc_);
  EXPECT_EQ(console.TextColour(), 0x3A);
  EXPECT_EQ(console.ScreenRow(), 5);
  EXPECT_EQ(console.ScreenColumn(), 10);
  EXPECT_EQ(console.CursorRow(), 5);
  EXPECT_EQ(console.CursorColumn(), 10);
  console.ConsolePut("A");
  EXPECT_EQ(Char(5, 10), 'A');
  EXPECT_EQ(Attr(5, 10), 0x3A);
}

TEST_F(OutputTest, ScrollingMovesAttributesWithTheirCharacters) {
  console_.SetTextArea(11, 5, 20, 7);
  console_.SetTextColour(0x07);
  console_.ClearTextArea();
  const auto before = Cells();
  console_.SetTextColour(0x1E);
  console_.ConsolePut("AAA");
  console_.ConsoleNewLine();
  console_.SetTextColour(0x2F);
  console_.ConsolePut("BBB");
  console_.ConsoleNewLine();
  console_.SetTextColour(0x4C);
  console_.ConsolePut("CCC");
  console_.SetTextColour(0x5D);
  console_.ConsoleNewLine();

  EXPECT_EQ(Text(5, 11, 10), "BBB       ");
  EXPECT_EQ(Text(6, 11, 10), "CCC       ");
  EXPECT_EQ(Text(7, 11, 10), "          ");
  for (int column = 11; column <= 20; ++column) {
    EXPECT_EQ(Attr(5, column), column <= 13 ? 0x2F : 0x07) << column;
    EXPECT_EQ(Attr(6, column), column <= 13 ? 0x4C : 0x07) << column;
    EXPECT_EQ(Attr(7, column), 0x5D) << column;
  }
  // Nothing outside the area moved.
  const auto after = Cells();
  for (int row = 1; row <= VideoMemory::kRows; ++row) {
    for (int column = 1; column <= VideoMemory::kColumns; ++column) {
      if (row >= 5 && row <= 7 && column >= 11 && column <= 20) continue;
      const std::size_t at = 2 * VideoMemory::CellIndex(row, column);
      ASSERT_EQ(after[at], before[at]) << row << "," << column;
      ASSERT_EQ(after[at + 1], before[at + 1]) << row << "," << column;
    }
  }
  EXPECT_EQ(console_.CursorRow(), 3);
  EXPECT_EQ(console_.CursorColumn(), 1);
}

TEST_F(OutputTest, ACharacterInTheBottomRightCellWrapsAndScrolls) {
  struct Area {
    int left, top, right, bottom;
  };
  for (const Area a : {Area{11, 5, 20, 7}, Area{1, 1, 80, 25}}) {
    SCOPED_TRACE(a.right);
    console_.SetTextArea(a.left, a.top, a.right, a.bottom);
    console_.SetTextColour(0x07);
    console_.ClearTextArea();
    console_.PlaceCursor(a.right - a.left + 1, a.bottom - a.top + 1);
    console_.ConsolePut("X");
    EXPECT_EQ(Char(a.bottom - 1, a.right), 'X');
    EXPECT_EQ(Char(a.bottom, a.right), ' ');
    EXPECT_EQ(console_.ScreenRow(), a.bottom);
    EXPECT_EQ(console_.ScreenColumn(), a.left);
    EXPECT_EQ(pc_.Video().CursorRow(), a.bottom);
    EXPECT_EQ(pc_.Video().CursorColumn(), a.left);
    console_.ConsolePut("Y");
    EXPECT_EQ(Char(a.bottom, a.left), 'Y');
  }
}

TEST_F(OutputTest, ACharacterInTheLastColumnGoesOnAtTheNextRowWithoutScrolling) {
  console_.SetTextArea(11, 5, 20, 7);
  console_.ClearTextArea();
  console_.ConsolePut("0123456789AB");
  EXPECT_EQ(Text(5, 11, 10), "0123456789");
  EXPECT_EQ(Text(6, 11, 2), "AB");
  EXPECT_EQ(console_.CursorRow(), 2);
  EXPECT_EQ(console_.CursorColumn(), 3);
}

TEST_F(OutputTest, LineControls) {
  struct Case {
    const char* name;
    std::string text;
    std::string row1, row2;
    int column, row;  // the cursor afterwards, relative
  };
  const Case cases[] = {
      {"CR to the left edge", "AB\rC", "CB   ", "     ", 2, 1},
      {"LF down, same column", "AB\nC", "AB   ", "  C  ", 4, 2},
      {"CR LF", "AB\r\nC", "AB   ", "C    ", 2, 2},
      {"BS stops at the left edge", "AB\b\b\bC", "CB   ", "     ", 2, 1},
      {"BS then overwrite", "ABC\bD", "ABD  ", "     ", 4, 1},
      {"BEL is not written", "A\aB", "AB   ", "     ", 3, 1},
      {"other controls are glyphs", std::string("\x01\x1B\x7F", 3), "\x01\x1B\x7F  ", "     ", 4,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console_.SetTextArea(11, 5, 20, 7);
    console_.ClearTextArea();
    console_.ConsolePut(c.text);
    EXPECT_EQ(Text(5, 11, 5), c.row1);
    EXPECT_EQ(Text(6, 11, 5), c.row2);
    EXPECT_EQ(console_.CursorColumn(), c.column);
    EXPECT_EQ(console_.CursorRow(), c.row);
    EXPECT_EQ(pc_.Video().CursorColumn(), 10 + c.column);
    EXPECT_EQ(pc_.Video().CursorRow(), 4 + c.row);
  }
}

TEST_F(OutputTest, ACharacterChangesOnlyItsOwnCell) {
  console_.PlaceCursor(40, 12);
  console_.SetTextColour(0x4E);
  auto expected = Cells();
  const std::size_t at = 2 * VideoMemory::CellIndex(12, 40);
  expected[at] = 'Q';
  expected[at + 1] = 0x4E;
  console_.ConsolePutByte('Q');
  EXPECT_EQ(Cells(), expected);
}

TEST_F(OutputTest, OutputDoesNothingWhileAnIoErrorIsPending) {
  console_.PlaceCursor(3, 4);
  pc_.DosServices().SetIoError(dos_error::kDiskWriteError);
  const auto before = Cells();
  console_.ConsolePut("text");
  console_.ConsolePutByte('x');
  console_.ConsoleNewLine();
  EXPECT_EQ(Cells(), before);
  EXPECT_EQ(console_.CursorColumn(), 3);
  EXPECT_EQ(console_.CursorRow(), 4);
  EXPECT_EQ(pc_.DosServices().PendingIo(), dos_error::kDiskWriteError);
}

TEST_F(ConsoleTest, PlainOutputReachesTheDosScreenUntilFullScreenDrawingBegins) {
  console_.ConsolePut("Stentor for dos");
  console_.ConsoleNewLine();
  console_.ConsolePutByte('!');
  EXPECT_EQ(screen_.PlainText(), "Stentor for dos\r\n!");
  EXPECT_EQ(Text(1, 1, 15), "Stentor for dos");
  EXPECT_EQ(Char(2, 1), '!');
  EXPECT_FALSE(screen_.FullScreen());

  console_.PokeText("status", 1, 70, 0x70);
  EXPECT_TRUE(screen_.FullScreen());
  console_.ConsolePut("more");
  console_.ConsoleNewLine();
  EXPECT_EQ(screen_.PlainText(), "Stentor for dos\r\n!");
  EXPECT_EQ(Text(2, 2, 4), "more");
}

TEST_F(ConsoleTest, PlainOutputStaysPlainWhileAnIoErrorIsPending) {
  pc_.DosServices().SetIoError(dos_error::kDiskWriteError);
  console_.ConsolePut("lost");
  EXPECT_EQ(screen_.PlainText(), "");
}

TEST(ConsoleFullScreen, EveryDrawingOperationLeavesThePlainScreen) {
  const std::pair<const char*, std::function<void(Console&, Pc&)>> operations[] = {
      {"PokeText", [](Console& c, Pc&) { c.PokeText("a", 1, 1, 0x07); }},
      {"PokeChars", [](Console& c, Pc&) { c.PokeChars("a", 1, 1); }},
      {"ClearTextArea", [](Console& c, Pc&) { c.ClearTextArea(); }},
      {"SetTextArea", [](Console& c, Pc&) { c.SetTextArea(1, 1, 10, 10); }},
      {"PresentWindow",
       [](Console& c, Pc&) {
         WindowHandle w;
         c.BuildWindow(w, {.outer = {1, 1, 10, 10},
                           .frame = true,
                           .clear = true,
                           .keep = true,
                           .textAttr = 0x07,
                           .frameAttr = 0x07,
                           .titleAttr = 0x07,
                           .title = ""});
         c.PresentWindow(w);
       }},
      {"FocusWindow",
       [](Console& c, Pc&) {
         WindowHandle w;
         c.BuildWindow(w, {.outer = {1, 1, 10, 10},
                           .frame = true,
                           .clear = true,
                           .keep = true,
                           .textAttr = 0x07,
                           .frameAttr = 0x07,
                           .titleAttr = 0x07,
                           .title = ""});
         c.FocusWindow(w);
       }},
      {"DropWindow",
       [](Console& c, Pc&) {
         WindowHandle w;
         c.BuildWindow(w, {.outer = {1, 1, 10, 10},
                           .frame = true,
                           .clear = true,
                           .keep = true,
                           .textAttr = 0x07,
                           .frameAttr = 0x07,
                           .titleAttr = 0x07,
                           .title = ""});
         c.DropWindow(w);
       }},
      {"EditField",
       [](Console& c, Pc& pc) {
         pc.Keyboard().Push({0x0D, 0x1C});
         bool escaped = false;
         CountedString text;
         c.EditField("? ", 1, 1, 5, 0x07, 0x07, 0x07, escaped, text);
       }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    ManualClock clock;
    Pc pc(clock, std::filesystem::temp_directory_path());
    RecordingScreenHost screen;
    pc.SetScreenHost(screen);
    Console console(pc);
    console.ConsolePut("plain");
    console.SetTextColour(0x1F);
    console.PlaceCursor(1, 1);
    EXPECT_FALSE(screen.FullScreen());
    operation(console, pc);
    EXPECT_TRUE(screen.FullScreen());
  }
}

TEST_F(OutputTest, PokeTextRunsOnInScreenOrderAndDropsWhatIsPastTheLastCell) {
  console_.PlaceCursor(5, 5);
  auto expected = Cells();
  const auto set = [&](int row, int column, char ch, std::uint8_t attr) {
    expected[2 * VideoMemory::CellIndex(row, column)] = static_cast<std::uint8_t>(ch);
    expected[2 * VideoMemory::CellIndex(row, column) + 1] = attr;
  };
  console_.PokeText("abcd", 1, 79, 0x70);
  set(1, 79, 'a', 0x70), set(1, 80, 'b', 0x70), set(2, 1, 'c', 0x70), set(2, 2, 'd', 0x70);
  console_.PokeText("XYZUV", 25, 78, 0x1F);
  set(25, 78, 'X', 0x1F), set(25, 79, 'Y', 0x1F), set(25, 80, 'Z', 0x1F);
  console_.PokeText("far", 26, 1, 0x1F);
  console_.PokeText("neg", 0, 79, 0x1F);  // cells -2 to 0: only the last is on the screen
  set(1, 1, 'g', 0x1F);
  EXPECT_EQ(Cells(), expected);
  EXPECT_EQ(pc_.Video().CursorRow(), 5);
  EXPECT_EQ(pc_.Video().CursorColumn(), 5);
}

TEST_F(OutputTest, PokeCharsKeepsTheAttributes) {
  const std::uint8_t a1 = Attr(2, 45);
  const std::uint8_t a2 = Attr(2, 46);
  console_.PokeChars("CO", 2, 45);
  EXPECT_EQ(Text(2, 45, 2), "CO");
  EXPECT_EQ(Attr(2, 45), a1);
  EXPECT_EQ(Attr(2, 46), a2);
}

TEST_F(OutputTest, BackdropSetsOnlyTheBackgroundBits) {
  console_.SetTextColour(0x8E);
  console_.SetBackdrop(3);
  EXPECT_EQ(console_.TextColour(), 0xBE);
  console_.SetBackdrop(0);
  EXPECT_EQ(console_.TextColour(), 0x8E);
  console_.SetBackdrop(0x0F);  // only 0 to 7 exist
  EXPECT_EQ(console_.TextColour(), 0xFE);
}

TEST_F(OutputTest, ClearTextAreaBlanksTheAreaInTextColour) {
  console_.SetTextArea(11, 5, 20, 7);
  console_.SetTextColour(0x30);
  console_.PlaceCursor(4, 2);
  console_.ClearTextArea();
  for (int row = 5; row <= 7; ++row) {
    EXPECT_EQ(Text(row, 11, 10), "          ");
    for (int column = 11; column <= 20; ++column) EXPECT_EQ(Attr(row, column), 0x30);
  }
  EXPECT_NE(Attr(5, 10), 0x30);
  EXPECT_NE(Attr(8, 11), 0x30);
  EXPECT_EQ(console_.ScreenColumn(), 11);
  EXPECT_EQ(console_.ScreenRow(), 5);
}

TEST_F(OutputTest, CursorPositionsAreRelativeToTheTextArea) {
  console_.SetTextArea(11, 5, 20, 7);
  EXPECT_EQ(console_.CursorColumn(), 1);
  EXPECT_EQ(console_.CursorRow(), 1);
  console_.PlaceCursor(10, 3);
  EXPECT_EQ(console_.ScreenColumn(), 20);
  EXPECT_EQ(console_.ScreenRow(), 7);
  EXPECT_EQ(pc_.Video().CursorColumn(), 20);
  EXPECT_EQ(pc_.Video().CursorRow(), 7);
  for (const auto& [column, row] : {std::pair{11, 1}, {1, 4}, {0, 1}, {1, 0}, {-3, 2}}) {
    console_.PlaceCursor(column, row);
    EXPECT_EQ(console_.CursorColumn(), 10);
    EXPECT_EQ(console_.CursorRow(), 3);
  }
}

TEST_F(OutputTest, ATextAreaOffTheScreenIsRefused) {
  console_.SetTextArea(11, 5, 20, 7);
  console_.SetTextArea(0, 1, 80, 25);
  console_.SetTextArea(1, 1, 81, 25);
  console_.SetTextArea(20, 5, 11, 7);
  console_.PlaceCursor(10, 3);
  EXPECT_EQ(console_.ScreenColumn(), 20);
  EXPECT_EQ(console_.ScreenRow(), 7);
}

TEST_F(OutputTest, PauseLetsTheClockRun) {
  const Micros start = clock_.Monotonic();
  console_.PauseMs(500);
  EXPECT_EQ(clock_.Monotonic() - start, 500'000);
}

}  // namespace
}  // namespace stentor
