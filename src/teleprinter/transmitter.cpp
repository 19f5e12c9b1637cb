#include "teleprinter/transmitter.h"

#include "teleprinter/baudot_lookup.h"
#include "teleprinter/typed_key_table.h"

namespace stentor {
namespace {

constexpr std::uint8_t kEnter = 0x0D;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kBell = 0x07;

constexpr std::uint8_t UpperCase(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

}  // namespace

void Transmitter::AcceptTypedChar(std::uint8_t typed) {
  if (typed == kBackspace) {
    TakeBack();
  } else if ((typed == kEnter || IsAcceptedKey(typed)) && !state_.TxBuffer.Full()) {
    state_.TxBuffer.AppendByte(typed);
    view_.Queued(typed);
  } else {
    Refuse();
  }
}

void Transmitter::ReplaceQueue(const CountedString& queue, bool cut) {
  state_.TxBuffer = queue;
  view_.Replaced(state_.TxBuffer, cut, RefusedMark);
  if (cut) console_.ConsolePutByte(kBell);
}

void Transmitter::ClearQueue() {
  state_.TxBuffer.Clear();
  view_.Cleared();
}

void Transmitter::KeyUp() {
  preamblePending_ = !state_.AsciiMode;
}

// The mark in the transmit window and the terminal's bell.
void Transmitter::Refuse() {
  view_.Refused(RefusedMark);
  console_.ConsolePutByte(kBell);
  dos_.IoCheck("AcceptTypedChar");
}

// Backspace: the last character still queued goes, from the queue and from the window;
// with nothing queued it does nothing.
void Transmitter::TakeBack() {
  if (state_.TxBuffer.Empty()) return;
  state_.TxBuffer.Truncate(state_.TxBuffer.Length() - 1);
  view_.Unqueued(state_.TxBuffer);
}

// A port the BIOS does not list, or a line that went away, carries nothing.
bool Transmitter::LineCarries() {
  return serial_.OpenBase() != 0 && (!lineCheck_ || lineCheck_());
}

bool Transmitter::TxPace() {
  if (!state_.PttOn || (state_.TxBuffer.Empty() && !preamblePending_)) return false;
  if (!LineCarries() || serial_.TxBusy()) return false;
  if (preamblePending_) {
    preamblePending_ = false;
    serial_.SendByte(state_.TxShift);
    return true;
  }
  const std::uint8_t first = state_.TxBuffer.First();
  if (first == kCarriageReturn) {
    TransmitChar(kCarriageReturn);
    TransmitChar(kLineFeed);
  } else {
    TransmitChar(first);
  }
  state_.TxBuffer.Delete(1, 1);
  view_.Sent(state_.TxBuffer);
  return true;
}

bool Transmitter::SendIdle() {
  if (!state_.PttOn || state_.AsciiMode || !state_.TxBuffer.Empty()) return false;
  if (!LineCarries() || serial_.TxBusy()) return false;
  serial_.SendByte(state_.TxShift);
  return true;
}

void Transmitter::TransmitChar(std::uint8_t character) {
  const std::uint8_t upper = UpperCase(character);
  if (console_.ActiveWindow() != windows_.OnlineTxWindow) {
    console_.FocusWindow(windows_.OnlineTxWindow);
  }
  console_.ConsolePutByte(upper);
  dos_.IoCheck("TransmitChar");
  EncodeAndSend(upper);
}

void Transmitter::EncodeAndSend(std::uint8_t character) {
  if (state_.AsciiMode) {
    serial_.SendByte(character);
    return;
  }
  const std::optional<BaudotCode> found = BaudotLookup(character);
  if (!found) return;
  if (found->shift == state_.TxShift) {
    serial_.SendByte(found->code);
  } else {
    SendShifted(found->shift, found->code);
  }
}

void Transmitter::SendShifted(std::uint8_t shift, std::uint8_t code) {
  state_.TxShift = shift;
  serial_.SendByte(shift);
  serial_.SendByte(code);
}

}  // namespace stentor
