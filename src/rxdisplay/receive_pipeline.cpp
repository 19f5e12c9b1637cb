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

constexpr int kStampCells = 6;
constexpr std::uint8_t kStampAttr = 0x17;  // light grey on blue

constexpr std::string_view kCheckPlace = "ReceiveCharacter";

}  // namespace

void ReceivePipeline::ReceiveCharacter() {
  BlinkActivityMark();
  status_.CountReceivedByte();
  if (console_.ActiveWindow() != windows_.RxWindow) {
    console_.FocusWindow(windows_.RxWindow);
  }
  const std::uint8_t byte = serial_.RxRead();
  const std::uint8_t character = receiver_.Decode(byte);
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
  HighlightWord(rxWord_, console_);
  console_.ConsoleNewLine();
  dos_.IoCheck(kCheckPlace);
  LogLineEnd();
  const CountedString stamp = status_.LineStamp() + ">";
  Show(stamp.View());
  Log(stamp.View());
  RecolourBeforeCursor(console_, kStampCells, kStampAttr);
  rxWord_.Clear();
}

void ReceivePipeline::EndWord() {
  HighlightWord(rxWord_, console_);
  Show(" ");
  Log(" ");
  rxWord_.Clear();
}

void ReceivePipeline::ShowCharacter(std::uint8_t character) {
  const char text[1] = {static_cast<char>(character)};
  Show({text, 1});
  rxWord_.AppendByte(character);
  Log({text, 1});
}

void ReceivePipeline::Show(std::string_view text) {
  console_.ConsolePut(text);
  dos_.IoCheck(kCheckPlace);
}

void ReceivePipeline::Log(std::string_view text) {
  if (log_ == nullptr || !log_->LogOn()) return;
  log_->Write(text);
  dos_.IoCheck(kCheckPlace);
}

void ReceivePipeline::LogLineEnd() {
  if (log_ == nullptr || !log_->LogOn()) return;
  log_->WriteLineEnd();
  dos_.IoCheck(kCheckPlace);
}

}  // namespace stentor
