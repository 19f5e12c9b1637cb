#include "platform/terminal/curses_screen.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/terminal/screen_diff.h"
#include "platform/terminal/screen_scroll.h"
#include "platform/terminal/terminal_codes.h"

namespace stentor {
namespace {

constexpr std::array<const char*, 2> kNotice = {
    "Stentor needs a terminal of at least 80 x 24.",
    "Make this window larger and the screen comes back.",
};

// ncursesw writes the characters in the locale's encoding: make that UTF-8 (the terminals
// this runs on are), from the user's locale when it is UTF-8 already.
void UseUtf8Locale() {
  const char* locale = std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (locale != nullptr && codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0) return;
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

std::optional<CursesScreen::Traits> CursesScreen::Lookup(const std::string& type, int outFd) {
  int status = 0;
  if (setupterm(type.c_str(), outFd, &status) != OK) return std::nullopt;
  Traits traits;
  traits.mouse = !TerminfoString("kmous").empty();
  traits.cursorAddressing = !TerminfoString("cup").empty();
  del_curterm(cur_term);
  return traits;
}

struct CursesScreen::Handles {
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
  FILE* in = nullptr;
  ~Handles() {
    if (screen != nullptr) delscreen(screen);
    if (out != nullptr) std::fclose(out);
    if (in != nullptr) std::fclose(in);
  }
};

std::unique_ptr<CursesScreen> CursesScreen::Open(const std::string& type, int inFd, int outFd) {
  UseUtf8Locale();
  use_tioctl(TRUE);  // the window's size, as the terminal says, over LINES and COLUMNS
  auto handles = std::make_unique<Handles>();
  handles->out = fdopen(dup(outFd), "w");
  handles->in = fdopen(dup(inFd), "r");
  if (handles->out == nullptr || handles->in == nullptr) {
    throw std::runtime_error("cannot open the terminal for output");
  }
  handles->screen = newterm(type.c_str(), handles->out, handles->in);
  if (handles->screen == nullptr) {
    throw std::runtime_error("ncurses cannot drive a terminal of type \"" + type + "\"");
  }
  set_term(handles->screen);
  raw();
  noecho();
  nonl();
  typeahead(-1);
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  curs_set(1);
  auto screen = std::unique_ptr<CursesScreen>(new CursesScreen(std::move(handles), outFd));
  screen->SetUpColours();
  screen->frame_.emplace(TerminalCodes::OfCurrentTerminal(), screen->depth_);
  refresh();  // what ncurses sends on starting (the alternate screen, its modes) goes now
  return screen;
}

CursesScreen::CursesScreen(std::unique_ptr<Handles> handles, int outFd)
    : handles_(std::move(handles)), outFd_(outFd) {}

CursesScreen::~CursesScreen() {
  Close();
}

void CursesScreen::SetUpColours() {
  if (has_colors() && start_color() == OK) {
    depth_ = DepthFor(COLORS, COLOR_PAIRS);
    pairs_ = COLOR_PAIRS;
    for (const PairColours& p : PairsFor(depth_, pairs_)) {
      init_pair(static_cast<short>(p.pair), static_cast<short>(p.foreground),
                static_cast<short>(p.background));
    }
  }
  for (std::size_t attr = 0; attr < looks_.size(); ++attr) {
    looks_[attr] = LookOf(StyleOf(static_cast<std::uint8_t>(attr)), depth_, pairs_);
  }
}

std::optional<ScreenPlace> CursesScreen::Place() const {
  return ScreenPlace::On(LINES, COLS);
}

// The cells are written by our own frame writer, in one write: ncurses keeps the terminal's
// modes, its size, the notice and the way back, and is told that its picture of the screen
// is stale whenever it draws again (clearok).
void CursesScreen::Draw(const VideoMemory& video, const Cp866& cp866) {
  if (closed_) return;
  const std::optional<ScreenPlace> place = Place();
  if (!place) {
    if (!noticeShown_) ShowNotice();
    return;
  }
  if (noticeShown_ || *place != place_) {
    noticeShown_ = false;
    drawnValid_ = false;
    place_ = *place;
  }
  const auto& bytes = video.Bytes();
  std::vector<CellRun>& runs = runs_;  // kept from drawing to drawing
  runs.clear();
  frame_->Begin(LINES, COLS);
  if (drawnValid_) {
    ChangedRuns(drawn_, bytes, runs);
    if (const std::uint32_t newRows = ScrollMovedRows(bytes); newRows != 0) {
      ChangedRuns(drawn_, bytes, runs, newRows);
    }
  } else {
    frame_->Clear();
    for (int row = 1; row <= VideoMemory::kRows; ++row)
      runs.push_back({row, 1, VideoMemory::kColumns});
  }
  for (const CellRun& run : runs) {
    if (run.row > place_.rows) continue;
    for (int column = run.column; column < run.column + run.length; ++column) {
      const CursesLook& look = looks_[video.Attr(run.row, column)];
      const std::string_view glyph =
          look.blank ? std::string_view(" ") : cp866.Utf8Glyph(video.Char(run.row, column));
      frame_->Put(place_.top + run.row - 1, place_.left + column - 1, glyph, look);
    }
  }
  drawn_ = bytes;
  drawnValid_ = true;
  const int row = std::clamp(video.CursorRow(), 1, place_.rows);
  const int column = std::clamp(video.CursorColumn(), 1, VideoMemory::kColumns);
  if (runs.empty() && row == cursorRow_ && column == cursorColumn_) return;
  cursorRow_ = row;
  cursorColumn_ = column;
  frame_->PlaceCursor(place_.top + row - 1, place_.left + column - 1);
  // A drawing the terminal did not take whole (its descriptor made non-blocking by another
  // program, say) leaves the screen unknown: the next one draws everything.
  if (!Write(frame_->Finish())) {
    drawnValid_ = false;
    frame_->Forget();
  }
}

// Rows that moved up together since the last drawing (the receive window's lines) are moved by
// the terminal's own scroll region; the rows that scroll brings in are written whole, and
// their bits are returned. The terminal's last row takes no part: its last cell may be one that
// cannot be written.
std::uint32_t CursesScreen::ScrollMovedRows(std::span<const std::uint8_t> bytes) {
  if (!frame_->CanScroll() || !MayHaveScrolled(runs_)) return 0;
  const int lastRow = std::min(place_.rows, LINES - place_.top - 1);
  const std::optional<RowScroll> scroll = FindScroll(drawn_, bytes, lastRow);
  if (!scroll) return 0;
  frame_->ScrollUp(place_.top + scroll->top - 1, place_.top + scroll->bottom - 1, scroll->count);
  ApplyScroll(drawn_, *scroll);
  std::uint32_t rows = 0;
  for (int row = scroll->bottom - scroll->count + 1; row <= scroll->bottom; ++row) {
    rows |= 1U << row;
  }
  return rows;
}

bool CursesScreen::Write(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t n = write(outFd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // the terminal has gone, or takes nothing now
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void CursesScreen::ShowNotice() {
  erase();
  clearok(curscr, TRUE);
  const int top = std::max(0, LINES / 2 - 1);
  for (std::size_t i = 0; i < kNotice.size(); ++i) {
    const std::string_view line = kNotice[i];
    const int width = std::min(static_cast<int>(line.size()), COLS);
    const int left = std::max(0, (COLS - width) / 2);
    mvaddnstr(top + static_cast<int>(i), left, line.data(), width);
  }
  move(0, 0);
  refresh();
  frame_->Forget();
  noticeShown_ = true;
  drawnValid_ = false;
  cursorRow_ = 0;
}

std::optional<ScreenPlace::Cell> CursesScreen::ScreenCell(int terminalRow,
                                                          int terminalColumn) const {
  if (closed_ || noticeShown_) return std::nullopt;
  return place_.ScreenCell(terminalRow, terminalColumn);
}

void CursesScreen::Resize() {
  if (closed_) return;
  winsize size{};
  if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  erase();
  clearok(curscr, TRUE);
  noticeShown_ = false;
  drawnValid_ = false;
  cursorRow_ = 0;
}

void CursesScreen::Close() {
  if (closed_) return;
  closed_ = true;
  if (TerminfoString("rmcup").empty()) {
    // No alternate screen to leave (the Linux console): leave an empty one, not ours.
    erase();
    clearok(curscr, TRUE);
    refresh();
  }
  endwin();
  handles_.reset();
}

std::string CursesScreen::RestoreBytes() const {
  return TerminfoString("sgr0") + TerminfoString("cnorm") + TerminfoString("rmcup");
}

}  // namespace stentor
