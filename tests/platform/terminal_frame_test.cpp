// The screen as each kind of terminal shows it: CursesScreen's output on a pseudo-terminal,
// read through libvterm, cell by cell against video memory, for a whole first drawing and for
// the changes drawn after it.

#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/terminal/cell_style.h"
#include "platform/terminal/cp866.h"
#include "platform/terminal/curses_screen.h"
#include "platform/video_memory.h"
#include "terminal_screen.h"

namespace stentor {
namespace {

struct Kind {
  const char* type;
  ColourDepth depth;
};

// Two 16-colour terminals, two of 8 colours with 64 pairs (one combination short), two without
// colours.
constexpr Kind kKinds[] = {
    {"xterm-256color", ColourDepth::Sixteen},
    {"tmux-256color", ColourDepth::Sixteen},
    {"screen", ColourDepth::Eight},
    {"linux", ColourDepth::Eight},
    {"vt100", ColourDepth::None},
    {"vt220", ColourDepth::None},
};

class TerminalFrameTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(master_, TIOCSWINSZ, &size);
    screen_ = CursesScreen::Open(GetParam().type, slave_, slave_);
    pairs_ = COLOR_PAIRS;
    Show();
  }
  void TearDown() override {
    screen_.reset();
    close(slave_);
    close(master_);
  }

  // What the terminal shows of everything written to it so far.
  void Show() {
    shown_.Feed(Written(master_, [] {}));
  }
  // A whole drawing is more than the pseudo-terminal holds: it is read while it is written.
  // Returns how many bytes it took.
  std::size_t Draw() {
    const std::string bytes = Written(master_, [this] { screen_->Draw(video_, cp866_); });
    shown_.Feed(bytes);
    return bytes.size();
  }
  template <typename Write>
  static std::string Written(int master, Write write) {
    std::atomic<bool> done{false};
    std::string out;
    std::thread reader([&] {
      pollfd fd{master, POLLIN, 0};
      char buffer[4096];
      for (;;) {
        const bool last = done;
        if (poll(&fd, 1, last ? 0 : 10) > 0 && (fd.revents & POLLIN) != 0) {
          const ssize_t n = read(master, buffer, sizeof buffer);
          if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
        } else if (last) {
          return;
        }
      }
    });
    write();
    done = true;
    reader.join();
    return out;
  }

  // Every cell as video memory has it: its character, colours and attributes.
  void ExpectScreen() {
    const ColourDepth depth = GetParam().depth;
    int wrong = 0;
    for (int row = 1; row <= VideoMemory::kRows; ++row) {
      for (int column = 1; column <= VideoMemory::kColumns; ++column) {
        const CursesLook look = LookOf(StyleOf(video_.Attr(row, column)), depth, pairs_);
        const e2e::Cell cell = shown_.CellAt(row, column);
        const char32_t character = look.blank ? U' ' : cp866_.Glyph(video_.Char(row, column));
        const PairColours colours = ColoursOfPair(look.pair, depth);
        const int foreground =
            depth == ColourDepth::None ? e2e::kDefaultColour : colours.foreground;
        const int background =
            depth == ColourDepth::None ? e2e::kDefaultColour : colours.background;
        const bool right = cell.character == (character == U' ' ? U' ' : character) &&
                           cell.foreground == foreground && cell.background == background &&
                           cell.bold == look.bold && cell.blink == look.blink &&
                           cell.reverse == look.reverse;
        if (!right && ++wrong <= 5) {
          ADD_FAILURE() << "row " << row << " column " << column << ": attribute "
                        << static_cast<int>(video_.Attr(row, column)) << " shows " << cell.text
                        << " fg " << cell.foreground << " bg " << cell.background << " bold "
                        << cell.bold << " blink " << cell.blink << " reverse " << cell.reverse;
        }
      }
    }
    EXPECT_EQ(shown_.Cursor(), (e2e::Position{video_.CursorRow(), video_.CursorColumn()}));
  }

  int master_ = -1;
  int slave_ = -1;
  std::unique_ptr<CursesScreen> screen_;
  int pairs_ = 0;
  Cp866 cp866_ = Cp866::Load();
  VideoMemory video_;
  e2e::TerminalScreen shown_{80, 25, false};
};

TEST_P(TerminalFrameTest, EveryAttributeAndCharacterShowsAsVideoMemoryHasIt) {
  for (int cell = 0; cell < VideoMemory::kRows * VideoMemory::kColumns; ++cell) {
    const int row = 1 + cell / VideoMemory::kColumns;
    const int column = 1 + cell % VideoMemory::kColumns;
    video_.SetCell(row, column, static_cast<std::uint8_t>(cell * 7),
                   static_cast<std::uint8_t>(cell));
  }
  video_.SetCursor(12, 40);
  Draw();
  ExpectScreen();
}

// Changes drawn after the first drawing: scattered cells, a run across attributes, the last
// column, the bottom right corner, a cell changed back.
TEST_P(TerminalFrameTest, ChangesDrawnLaterShowAsVideoMemoryHasThem) {
  for (int row = 1; row <= VideoMemory::kRows; ++row) {
    for (int column = 1; column <= VideoMemory::kColumns; ++column) {
      video_.SetCell(row, column, ' ', row < 4 ? 0x70 : 0x1F);
    }
  }
  Draw();
  ExpectScreen();
  for (int round = 0; round < 8; ++round) {
    for (int i = 0; i < 40; ++i) {
      const int n = (round * 977 + i * 131) % (VideoMemory::kRows * VideoMemory::kColumns);
      video_.SetCell(1 + n / VideoMemory::kColumns, 1 + n % VideoMemory::kColumns,
                     static_cast<std::uint8_t>(0x41 + (n + round) % 190),
                     static_cast<std::uint8_t>(n * 13 + round));
    }
    for (int column = 70; column <= 80; ++column) {
      video_.SetCell(5 + round, column, static_cast<std::uint8_t>(0xB0 + column - 70),
                     static_cast<std::uint8_t>(column * 3 + round));
    }
    video_.SetCell(25, 80, static_cast<std::uint8_t>(0xC9 + round),
                   static_cast<std::uint8_t>(0x4E));
    video_.SetCursor(1 + round * 3, 1 + round * 9);
    Draw();
    ExpectScreen();
  }
}

// A framed window of text rows (rows 3 to 15, as the receive window) whose text moves up a row
// for each new line, n lines at a time, with other rows changed in the same drawing: what the
// terminal shows is video memory, and the rows moved cost far fewer bytes than writing them.
TEST_P(TerminalFrameTest, RowsMovedUpTogetherShowAsVideoMemoryHasThem) {
  constexpr int kTop = 4;
  constexpr int kBottom = 14;
  const auto textRow = [this](int row, int line) {
    video_.SetCell(row, 1, 0xBA, 0x17);
    for (int column = 2; column <= 79; ++column) {
      const bool letter = column - 2 < 20 + (line * 7) % 55;
      const auto ch = static_cast<std::uint8_t>(letter ? 0x41 + (line * 3 + column) % 26 : ' ');
      video_.SetCell(row, column, ch, column == 10 + line % 20 ? 0x1C : 0x1E);
    }
    video_.SetCell(row, 80, 0xBA, 0x17);
  };
  for (int column = 1; column <= 80; ++column) {
    video_.SetCell(1, column, 'S', 0x70);
    video_.SetCell(3, column, 0xCD, 0x17);
    video_.SetCell(15, column, 0xCD, 0x17);
    video_.SetCell(25, column, 'H', 0x30);
  }
  int line = 0;
  for (int row = kTop; row <= kBottom; ++row) textRow(row, line++);
  video_.SetCursor(kBottom, 30);
  Draw();
  ExpectScreen();
  for (const int count : {1, 2, 1, 3, 8, 1}) {
    for (int row = kTop; row <= kBottom - count; ++row) {
      for (int column = 1; column <= 80; ++column) {
        video_.SetCell(row, column, video_.Char(row + count, column),
                       video_.Attr(row + count, column));
      }
    }
    for (int row = kBottom - count + 1; row <= kBottom; ++row) textRow(row, line++);
    video_.SetCell(1, 3 + line % 5, static_cast<std::uint8_t>(0x30 + line % 10), 0x7A);
    video_.SetCursor(kBottom, 1 + line % 60);
    const std::size_t bytes = Draw();
    ExpectScreen();
    EXPECT_LT(bytes, static_cast<std::size_t>(150 + 200 * count)) << count << " rows moved";
  }
}

// A scroll region left set on the terminal (a drawing with a scroll that it did not take whole)
// is undone by the next whole drawing: the terminal's own line feed at its last row scrolls
// the whole screen again.
TEST_P(TerminalFrameTest, AWholeDrawingLetsTheWholeTerminalScrollAgain) {
  Draw();
  shown_.Feed("\x1b[4;14r");
  for (int row = 1; row <= VideoMemory::kRows; ++row) {
    for (int column = 1; column <= VideoMemory::kColumns; ++column) {
      video_.SetCell(row, column, static_cast<std::uint8_t>('A' + row), 0x07);
    }
  }
  screen_->Resize();  // the next drawing is whole
  Draw();
  ExpectScreen();
  shown_.Feed("\x1b[25;1H\n");
  EXPECT_EQ(shown_.CellAt(1, 1).character, U'A' + 2);
}

// A terminal that stops taking output on a descriptor another program made non-blocking: the
// drawings it did not take whole are drawn again once it takes output again.
TEST_P(TerminalFrameTest, ADrawingTheTerminalDidNotTakeIsDrawnAgainWhole) {
  Draw();
  const int flags = fcntl(slave_, F_GETFL);
  ASSERT_EQ(fcntl(slave_, F_SETFL, flags | O_NONBLOCK), 0);
  for (int round = 0; round < 40; ++round) {
    for (int cell = 0; cell < VideoMemory::kRows * VideoMemory::kColumns; ++cell) {
      video_.SetCell(1 + cell / VideoMemory::kColumns, 1 + cell % VideoMemory::kColumns,
                     static_cast<std::uint8_t>(0x41 + (cell + round) % 26),
                     static_cast<std::uint8_t>(cell * 3 + round));
    }
    screen_->Draw(video_, cp866_);  // nobody reads: the pseudo-terminal fills up
  }
  ASSERT_EQ(fcntl(slave_, F_SETFL, flags), 0);
  Show();
  Draw();  // video memory as at the last drawing
  ExpectScreen();
}

std::string KindName(const ::testing::TestParamInfo<Kind>& kind) {
  std::string name = kind.param.type;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, TerminalFrameTest, ::testing::ValuesIn(kKinds), KindName);

}  // namespace
}  // namespace stentor
