#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/terminal/cell_style.h"
#include "platform/terminal/cp866.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/screen_diff.h"
#include "platform/terminal/screen_place.h"
#include "platform/video_memory.h"

namespace stentor {

// The PC's screen drawn on the terminal, used for output only: ncursesw enters and leaves the
// terminal's alternate screen and keeps its modes and size; the changed cells are written by
// our own frame writer from the terminal's terminfo entry, colours from its palette, the
// cursor where the PC's cursor is. On a larger terminal the screen is centred; on one of 24 rows
// the help row (row 25) is left out. A terminal smaller than 80 x 24 shows a notice instead until
// it is large enough again.
class CursesScreen {
 public:
  // What the terminfo entry of a terminal type says; none when there is no such entry.
  struct Traits {
    bool mouse = false;            // it reports mouse buttons
    bool cursorAddressing = true;  // it can move the cursor to a cell (cup)
  };
  static std::optional<Traits> Lookup(const std::string& type, int outFd);

  // Opens the terminal of this type on the descriptors; throws std::runtime_error when
  // ncurses cannot.
  static std::unique_ptr<CursesScreen> Open(const std::string& type, int inFd, int outFd);
  ~CursesScreen();
  CursesScreen(const CursesScreen&) = delete;
  CursesScreen& operator=(const CursesScreen&) = delete;

  void Draw(const VideoMemory& video, const Cp866& cp866);
  // The screen's cell shown at a terminal cell (from 1), as last drawn; none outside it.
  std::optional<ScreenPlace::Cell> ScreenCell(int terminalRow, int terminalColumn) const;
  // Takes the terminal's new size (after SIGWINCH); the next Draw draws everything.
  void Resize();
  // Leaves the alternate screen and puts the terminal's modes back as ncurses found them.
  void Close();
  // What puts the terminal back from any state ncurses left it in: attributes off, the
  // cursor shown, the alternate screen left. For a crash, which cannot call ncurses.
  std::string RestoreBytes() const;

 private:
  struct Handles;
  CursesScreen(std::unique_ptr<Handles> handles, int outFd);

  std::optional<ScreenPlace> Place() const;
  void ShowNotice();
  std::uint32_t ScrollMovedRows(std::span<const std::uint8_t> bytes);
  bool Write(std::string_view bytes) const;
  void SetUpColours();

  std::unique_ptr<Handles> handles_;
  int outFd_;
  ColourDepth depth_ = ColourDepth::None;
  int pairs_ = 0;
  std::array<CursesLook, 256> looks_{};  // the look of each attribute byte, for these colours
  std::optional<FrameWriter> frame_;
  std::vector<CellRun> runs_;
  std::array<std::uint8_t, VideoMemory::kBytes> drawn_{};
  bool drawnValid_ = false;
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  ScreenPlace place_;
  bool noticeShown_ = false;
  bool closed_ = false;
};

}  // namespace stentor
