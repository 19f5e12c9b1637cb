#include "console/console.h"

#include <algorithm>

#include "console/console_impl.h"
#include "console/screen_cells.h"

namespace stentor {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::uint8_t kBackgroundBits = 0x70;
constexpr int kBackgroundShift = 4;

TextArea InitialArea(const VideoMemory& video) {
  TextArea area;
  area.column = std::clamp(video.CursorColumn(), 1, VideoMemory::kColumns);
  area.row = std::clamp(video.CursorRow(), 1, VideoMemory::kRows);
  area.colour = video.Attr(area.row, area.column);
  return area;
}

}  // namespace

Console::Impl::Impl(Pc& machine)
    : pc(machine), screenArea(InitialArea(machine.Video())), windows(machine.Video()) {}

TextArea& Console::Impl::Area() {
  TextArea* area = windows.ActiveArea();
  return area != nullptr ? *area : screenArea;
}

const TextArea& Console::Impl::Area() const {
  const TextArea* area = windows.ActiveArea();
  return area != nullptr ? *area : screenArea;
}

void Console::Impl::ShowCursor() {
  const TextArea& area = Area();
  pc.Video().SetCursor(area.row, area.column);
}

void Console::Impl::EnsureFullScreen() {
  ScreenHost& screen = pc.Screen();
  if (!screen.FullScreen()) screen.EnterFullScreen();
}

void Console::Impl::CheckBreak() {
  if (!pc.TakeBreak()) return;
  Write("^C");
  Write(kLineEnd);
  pc.DosServices().Halt(kBreakExitCode);
}

void Console::Impl::Write(std::string_view text) {
  if (pc.DosServices().PendingIo() != 0) return;
  ScreenHost& screen = pc.Screen();
  if (!screen.FullScreen()) screen.WritePlain(text);
  TextArea& area = Area();
  for (const char ch : text) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (byte == console_bytes::kBell) screen.Bell();
    AreaPutByte(pc.Video(), area, byte);
  }
  ShowCursor();
}

Console::Console(Pc& pc) : pc_(pc), impl_(std::make_unique<Impl>(pc)) {}

Console::~Console() = default;

void Console::ConsolePut(std::string_view text) {
  impl_->CheckBreak();
  impl_->Write(text);
}

void Console::ConsolePutByte(std::uint8_t byte) {
  const char ch = static_cast<char>(byte);
  ConsolePut(std::string_view(&ch, 1));
}

void Console::ConsoleNewLine() {
  ConsolePut(kLineEnd);
}

void Console::PokeText(std::string_view text, int row, int column, std::uint8_t attr) {
  impl_->EnsureFullScreen();
  PokeCells(pc_.Video(), CellAt(row, column), text, attr);
}

void Console::PokeChars(std::string_view text, int row, int column) {
  impl_->EnsureFullScreen();
  PokeCellChars(pc_.Video(), CellAt(row, column), text);
}

void Console::SetBackdrop(int colour) {
  TextArea& area = impl_->Area();
  const auto background = static_cast<std::uint8_t>((colour << kBackgroundShift) & kBackgroundBits);
  area.colour = static_cast<std::uint8_t>((area.colour & ~kBackgroundBits) | background);
}

void Console::SetTextColour(std::uint8_t attr) {
  impl_->Area().colour = attr;
}

std::uint8_t Console::TextColour() const {
  return impl_->Area().colour;
}

void Console::ClearTextArea() {
  impl_->EnsureFullScreen();
  AreaClear(pc_.Video(), impl_->Area());
  impl_->ShowCursor();
}

void Console::SetTextArea(int left, int top, int right, int bottom) {
  impl_->EnsureFullScreen();
  const ScreenRect rect{left, top, right, bottom};
  if (!OnScreen(rect)) return;
  TextArea& area = impl_->Area();
  area.rect = rect;
  area.Home();
  impl_->ShowCursor();
}

void Console::PlaceCursor(int column, int row) {
  TextArea& area = impl_->Area();
  if (column < 1 || row < 1 || column > area.rect.Width() || row > area.rect.Height()) return;
  area.column = area.rect.left + column - 1;
  area.row = area.rect.top + row - 1;
  impl_->ShowCursor();
}

int Console::CursorColumn() const {
  return impl_->Area().RelativeColumn();
}
int Console::CursorRow() const {
  return impl_->Area().RelativeRow();
}
int Console::ScreenColumn() const {
  return impl_->Area().column;
}
int Console::ScreenRow() const {
  return impl_->Area().row;
}

void Console::PauseMs(int milliseconds) {
  pc_.Delay(std::max(0, milliseconds));
}

}  // namespace stentor
