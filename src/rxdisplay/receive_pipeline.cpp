#include "rxdisplay/receive_pipeline.h"

#include "rxdisplay/recolour_before_cursor.h"
#include "rxdisplay/word_highlighter.h"
#include "teleprinter/baudot_decode.h"

namespace stentor {
namespace {

constexpr std::string_view kMarkLeft = "\xFE\xB3\x20";   // square, bar, blank
constexpr std::string_view kMarkRight = "\x20\xB3\xFE";  // blank, bar, square
constexpr int kMarkRow = 1;
constexpr int kMarkColumn = 3;

constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kSpace = 0x20;

// The clock text hh:mm:ss loses ":ss" for the stamp.
constexpr std::size_t kSecondsPosition = 6;
constexpr std::size_t kSecondsLength = 3;
constexpr int kStampCells = 6;
constexpr std::uint8_t kStampAttr = 0x17;  // light grey on blue

constexpr std::string_view kCheckPlace = "ReceiveCharacter";

}  // namespace

void ReceivePipeline::ReceiveCharacter() {
  BlinkActivityMark();
  ++state_.CpsCount;
  if (console_.ActiveWindow() != state_.Windows.RxWindow) {
    console_.FocusWindow(state_.Windows.RxWindow);
  }
  const std::uint8_t byte = serial_.RxRead();
  const std::uint8_t character = state_.AsciiMode ? AsciiFilter(byte) : BaudotDecode(state_, byte);
  if (character == 0 || character == kLineFeed) return;
  if (character == kCarriageReturn) {
    EndLine();
  } else if (character == kSpace) {
    EndWord();
  } else {
    ShowCharacter(character);
  }
}

void ReceivePipeline::BlinkActivityMark() {
  rxIndicatorPhase_ = !rxIndicatorPhase_;
  console_.PokeChars(rxIndicatorPhase_ ? kMarkLeft : kMarkRight, kMarkRow, kMarkColumn);
}

void ReceivePipeline::EndLine() {
  HighlightWord(state_.RxWord, console_);
  console_.ConsoleNewLine();
  console_.Machine().DosServices().IoCheck(kCheckPlace);
  LogLineEnd();
  state_.ClockText.Delete(kSecondsPosition, kSecondsLength);
  const CountedString stamp = state_.ClockText + ">";
  Show(stamp.View());
  Log(stamp.View());
  RecolourBeforeCursor(console_, kStampCells, kStampAttr);
  state_.RxWord.Clear();
}

void ReceivePipeline::EndWord() {
  HighlightWord(state_.RxWord, console_);
  Show(" ");
  Log(" ");
  state_.RxWord.Clear();
}

void ReceivePipeline::ShowCharacter(std::uint8_t character) {
  const char text[1] = {static_cast<char>(character)};
  Show({text, 1});
  state_.RxWord.AppendByte(character);
  Log({text, 1});
}

void ReceivePipeline::Show(std::string_view text) {
  console_.ConsolePut(text);
  console_.Machine().DosServices().IoCheck(kCheckPlace);
}

void ReceivePipeline::Log(std::string_view text) {
  if (!state_.LogOn || log_ == nullptr) return;
  log_->Write(text);
  console_.Machine().DosServices().IoCheck(kCheckPlace);
}

void ReceivePipeline::LogLineEnd() {
  if (!state_.LogOn || log_ == nullptr) return;
  log_->WriteLineEnd();
  console_.Machine().DosServices().IoCheck(kCheckPlace);
}

}  // namespace stentor
