#include "shell/screen_layout.h"

#include <algorithm>
#include <array>

#include "platform/keyboard.h"

namespace stentor {
namespace {

constexpr std::string_view kStatusRow1 =
    ">>   <<                      F3-RUS  F4-ASCII    F9-LogOn  F10-PTT    Alt-X eXit";
constexpr std::string_view kStatusRow2 =
    "  to Radio                                                   my call            ";
constexpr std::string_view kHelpPlain =
    "  F1-DXcall F2-MyCall                                                           ";
constexpr std::string_view kHelpCtrl =
    "  Ctrl-F1(45),-F2(50),-F3(75),-F4(100)-F5(300)-F6(1200)               ";
// The Alt text names the operator's own call where "@MYCALL" stands.
constexpr std::string_view kHelpAlt =
    "  Alt-F1(CQ DE @MYCALL),-F2(DE @MYCALL),-F3(NAME QTH),-F4(ryryr)-F5(info) ";
constexpr std::string_view kHelpCallPlaceholder = "@MYCALL";
constexpr std::size_t kHelpAltLength = 70;
static_assert(kStatusRow1.size() == 80 && kStatusRow2.size() == 80 && kHelpPlain.size() == 80);
static_assert(kHelpCtrl.size() == 70);

constexpr std::uint8_t kRow1Attr = 0x70;
constexpr std::uint8_t kRow2Attr = 0x02;
constexpr std::uint8_t kHelpAttr = 0x70;
constexpr std::uint8_t kCallAttr = 0x0C;
constexpr std::uint8_t kActivityAttr = 0x7A;
constexpr std::uint8_t kMarkAttr = 0x74;
constexpr std::uint8_t kClockAttr = 0x07;
constexpr std::uint8_t kClockMinuteAttr = 0x0F;

struct WindowLayout {
  WindowHandle ScreenWindows::*handle;
  int left, top, right, bottom;
  std::uint8_t textAttr, frameAttr;
  std::string_view title;
};

// In the order they are built.
constexpr std::array<WindowLayout, 4> kWindows{{
    {&ScreenWindows::OnlineTxWindow, 1, 16, 80, 19, 0x0C, 0x02, "RTTY OnLine TX Window"},
    {&ScreenWindows::RxWindow, 1, 3, 80, 15, 0x1E, 0x17, "RTTY Rx Window"},
    {&ScreenWindows::TxWindow, 1, 20, 80, 24, 0x0F, 0x07, "RTTY Tx Window"},
    {&ScreenWindows::CallWindow, 20, 10, 60, 12, 0x8C, 0x07, "Enter the call"},
}};

constexpr int kRusLabelColumn = 30;
constexpr int kRusLabelLength = 6;  // "F3-RUS"
constexpr int kPttLabelColumn = 60;
constexpr int kPttLabelLength = 7;         // "F10-PTT"
constexpr int kPttMarkColumn = 64;         // the P of "PTT"
constexpr std::uint8_t kKeyedAttr = 0x40;  // black on red
constexpr std::uint8_t kRusOnAttr = 0x20;  // black on green

void SetAttrs(VideoMemory& video, int row, int column, int count, std::uint8_t attr) {
  for (int c = column; c < column + count; ++c) video.SetAttr(row, c, attr);
}

// The Alt help text with the call in both places, cut or padded with blanks to its 70
// characters.
std::string AltHelpText(std::string_view call) {
  std::string text(kHelpAlt);
  for (std::size_t at = text.find(kHelpCallPlaceholder); at != std::string::npos;
       at = text.find(kHelpCallPlaceholder, at + call.size())) {
    text.replace(at, kHelpCallPlaceholder.size(), call);
  }
  text.resize(kHelpAltLength, ' ');
  return text;
}

std::string Fitted(std::string_view text, int column, int lastColumn) {
  const auto width = static_cast<std::size_t>(std::max(0, lastColumn - column + 1));
  std::string field(text.substr(0, std::min(text.size(), width)));
  field.resize(width, ' ');
  return field;
}

// The clock text hh:mm:ss loses ":ss" for the stamp of a received line.
constexpr std::size_t kSecondsPosition = 6;
constexpr std::size_t kSecondsLength = 3;

}  // namespace

void ShowPttLabel(Console& console, bool keyed) {
  VideoMemory& video = console.Video();
  SetAttrs(video, 1, kPttLabelColumn, kPttLabelLength, keyed ? kKeyedAttr : kRow1Attr);
  if (!keyed) video.SetAttr(1, kPttMarkColumn, kMarkAttr);
}

void ShowRusLabel(Console& console, bool enabled) {
  SetAttrs(console.Video(), 1, kRusLabelColumn, kRusLabelLength, enabled ? kRusOnAttr : kRow1Attr);
}

std::string PortName(int number) {
  if (number < 1 || number > 4) return {};
  return "COM" + std::to_string(number) + ":";
}

std::string TwoDigits(std::string_view text) {
  return text.size() == 1 ? "0" + std::string(text) : std::string(text);
}

void PokeField(Console& console, std::string_view text, int row, int column, int lastColumn,
               std::uint8_t attr) {
  console.PokeText(Fitted(text, column, lastColumn), row, column, attr);
}

void PokeFieldChars(Console& console, std::string_view text, int row, int column, int lastColumn) {
  console.PokeChars(Fitted(text, column, lastColumn), row, column);
}

std::string PortSpeedText(std::string_view portName, int speed, std::string_view note) {
  std::string text = std::to_string(speed);
  if (text.size() < 3) text.insert(0, 3 - text.size(), ' ');
  return std::string(portName) + text + " " + std::string(note.empty() ? "BAUD" : note);
}

void ScreenLayout::BuildScreen(std::string_view portField) {
  console_.SetBackdrop(0);
  console_.ClearTextArea();
  DrawStatusRows(portField);
  BuildWindows();
}

void ScreenLayout::DrawStatusRows(std::string_view portField) {
  using namespace status_cells;
  console_.PokeText(kStatusRow1, 1, 1, kRow1Attr);
  console_.PokeText(kStatusRow2, 2, 1, kRow2Attr);
  console_.PokeText(kHelpPlain, 25, 1, kHelpAttr);
  PokeField(console_, state_.MyCall.View(), 2, kMyCallColumn, 80, kCallAttr);
  PokeFieldChars(console_, portField, 2, kPortColumn, kPortLast);
  VideoMemory& video = console_.Video();
  video.SetAttr(1, 3, kActivityAttr);
  video.SetAttr(1, 5, kActivityAttr);
  video.SetAttr(1, kPttMarkColumn, kMarkAttr);
  video.SetAttr(1, kExitMarkColumn, kMarkAttr);
}

void ScreenLayout::BuildWindows() {
  for (const WindowLayout& w : kWindows) {
    console_.BuildWindow(windows_.*w.handle, {.outer = {w.left, w.top, w.right, w.bottom},
                                              .frame = true,
                                              .clear = true,
                                              .keep = true,
                                              .textAttr = w.textAttr,
                                              .frameAttr = w.frameAttr,
                                              .titleAttr = w.frameAttr,
                                              .title = w.title});
  }
  console_.PresentWindow(windows_.RxWindow);
  console_.PresentWindow(windows_.OnlineTxWindow);
  console_.PresentWindow(windows_.TxWindow);
}

CountedString ScreenLayout::LineStamp() const {
  CountedString stamp = clockText_;
  stamp.Delete(kSecondsPosition, kSecondsLength);
  return stamp;
}

bool ScreenLayout::UpdateClock() {
  const TimeOfDay now = clock_.Time();
  if (now.second == lastSecond_) return false;
  std::string rate = std::to_string(cpsCount_);
  if (rate.size() < 2) rate.insert(0, 2 - rate.size(), ' ');
  PokeField(console_, "CPS:" + rate, 1, status_cells::kCpsColumn, status_cells::kCpsLast,
            kMarkAttr);
  cpsCount_ = 0;
  lastSecond_ = now.second;
  clockText_ = CountedString(TwoDigits(std::to_string(now.hour)) + ":" +
                             TwoDigits(std::to_string(now.minute)) + ":" +
                             TwoDigits(std::to_string(now.second)));
  const std::uint8_t clockAttr = now.second == 0 ? kClockMinuteAttr : kClockAttr;
  console_.PokeText(clockText_.View(), 2, status_cells::kClockColumn, clockAttr);
  // A clock in UTC says so in the blank cell after the seconds.
  if (state_.config.log.utc) console_.PokeText("z", 2, status_cells::kUtcMarkColumn, clockAttr);
  return true;
}

void ScreenLayout::UpdateHelpLine() {
  const std::uint8_t flags = console_.ShiftFlags();
  if (flags == lastShiftFlags_) return;
  lastShiftFlags_ = flags;
  if (flags & shift_bits::kAlt) {
    console_.PokeText(AltHelpText(state_.MyCall.View()), 25, 1, kHelpAttr);
  } else if (flags & shift_bits::kCtrl) {
    console_.PokeText(kHelpCtrl, 25, 1, kHelpAttr);
  } else {
    console_.PokeText(kHelpPlain, 25, 1, kHelpAttr);
  }
}

}  // namespace stentor
