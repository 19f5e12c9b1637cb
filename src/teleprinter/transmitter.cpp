#include "teleprinter/transmitter.h"

#include "teleprinter/baudot_lookup.h"
#include "teleprinter/typed_key_table.h"

namespace stentor {
namespace {

constexpr std::uint8_t kEnter = 0x0D;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;

constexpr std::uint8_t UpperCase(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

}  // namespace

void Transmitter::AcceptTypedChar(std::uint8_t typed) {
  if (typed == kEnter) {
    console_.ConsoleNewLine();
    dos_.IoCheck("AcceptTypedChar");
    state_.TxBuffer.AppendByte(kCarriageReturn);
  } else if (IsAcceptedKey(typed)) {
    Echo(typed);
    state_.TxBuffer.AppendByte(typed);
  } else {
    Echo(RefusedMark);
  }
}

bool Transmitter::TxPace() {
  if (!state_.PttOn || state_.TxBuffer.Empty() || serial_.TxBusy()) return false;
  const std::uint8_t first = state_.TxBuffer.First();
  if (first == kCarriageReturn) {
    TransmitChar(kCarriageReturn);
    TransmitChar(kLineFeed);
  } else {
    TransmitChar(first);
  }
  state_.TxBuffer.Delete(1, 1);
  return true;
}

bool Transmitter::SendIdle() {
  if (!state_.PttOn || !state_.TxBuffer.Empty() || serial_.TxBusy()) return false;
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

void Transmitter::Echo(std::uint8_t character) {
  console_.ConsolePutByte(character);
  dos_.IoCheck("AcceptTypedChar");
}

}  // namespace stentor
