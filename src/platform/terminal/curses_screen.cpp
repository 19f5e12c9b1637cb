#include "platform/terminal/curses_screen.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/terminal/screen_diff.h"

namespace stentor {
namespace {

constexpr std::array<const char*, 2> kNotice = {
    "Stentor needs a terminal of at least 80 x 24.",
    "Make this window larger and the screen comes back.",
};

// A terminfo string, without the padding marks ("$<5>") that only tputs understands.
std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      while (*p != '\0' && *p != '>') ++p;
      if (*p == '\0') break;
      continue;
    }
    out.push_back(*p);
  }
  return out;
}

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
  traits.mouse = !Capability("kmous").empty();
  traits.cursorAddressing = !Capability("cup").empty();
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
  return screen;
}

CursesScreen::CursesScreen(std::unique_ptr<Handles> handles, int outFd)
    : handles_(std::move(handles)), outFd_(outFd) {}

CursesScreen::~CursesScreen() {
  Close();
}

void CursesScreen::SetUpColours() {
  if (!has_colors() || start_color() != OK) return;
  depth_ = DepthFor(COLORS, COLOR_PAIRS);
  pairs_ = COLOR_PAIRS;
  for (const PairColours& p : PairsFor(depth_, pairs_)) {
    init_pair(static_cast<short>(p.pair), static_cast<short>(p.foreground),
              static_cast<short>(p.background));
  }
}

std::optional<ScreenPlace> CursesScreen::Place() const {
  return ScreenPlace::On(LINES, COLS);
}

void CursesScreen::Draw(const VideoMemory& video, const Cp866& cp866) {
  if (closed_) return;
  const std::optional<ScreenPlace> place = Place();
  if (!place) {
    if (!noticeShown_) ShowNotice();
    return;
  }
  if (noticeShown_ || *place != place_) {
    erase();
    noticeShown_ = false;
    drawnValid_ = false;
    place_ = *place;
  }
  const auto& bytes = video.Bytes();
  std::vector<CellRun> runs;
  if (drawnValid_) {
    runs = ChangedRuns(drawn_, bytes);
  } else {
    for (int row = 1; row <= VideoMemory::kRows; ++row)
      runs.push_back({row, 1, VideoMemory::kColumns});
  }
  for (const CellRun& run : runs) {
    if (run.row > place_.rows) continue;
    for (int column = run.column; column < run.column + run.length; ++column) {
      DrawCell(run.row, column, video.Char(run.row, column), video.Attr(run.row, column), cp866);
    }
  }
  drawn_ = bytes;
  drawnValid_ = true;
  const int row = std::clamp(video.CursorRow(), 1, place_.rows);
  const int column = std::clamp(video.CursorColumn(), 1, VideoMemory::kColumns);
  if (runs.empty() && row == cursorRow_ && column == cursorColumn_) return;
  cursorRow_ = row;
  cursorColumn_ = column;
  move(place_.top + row - 1, place_.left + column - 1);
  refresh();
}

void CursesScreen::DrawCell(int row, int column, std::uint8_t character, std::uint8_t attr,
                            const Cp866& cp866) {
  const CursesLook look = LookOf(StyleOf(attr), depth_, pairs_);
  attr_t attributes = A_NORMAL;
  if (look.bold) attributes |= A_BOLD;
  if (look.blink) attributes |= A_BLINK;
  if (look.reverse) attributes |= A_REVERSE;
  const wchar_t text[2] = {look.blank ? L' ' : static_cast<wchar_t>(cp866.Glyph(character)), L'\0'};
  cchar_t cell;
  setcchar(&cell, text, attributes, static_cast<short>(look.pair), nullptr);
  // The last cell of the screen reports an error (the cursor cannot move past it) but is drawn.
  mvadd_wch(place_.top + row - 1, place_.left + column - 1, &cell);
}

void CursesScreen::ShowNotice() {
  erase();
  const int top = std::max(0, LINES / 2 - 1);
  for (std::size_t i = 0; i < kNotice.size(); ++i) {
    const std::string_view line = kNotice[i];
    const int width = std::min(static_cast<int>(line.size()), COLS);
    const int left = std::max(0, (COLS - width) / 2);
    mvaddnstr(top + static_cast<int>(i), left, line.data(), width);
  }
  move(0, 0);
  refresh();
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
  if (Capability("rmcup").empty()) {
    // No alternate screen to leave (the Linux console): leave an empty one, not ours.
    erase();
    refresh();
  }
  endwin();
  handles_.reset();
}

std::string CursesScreen::RestoreBytes() const {
  return Capability("sgr0") + Capability("cnorm") + Capability("rmcup");
}

}  // namespace stentor
