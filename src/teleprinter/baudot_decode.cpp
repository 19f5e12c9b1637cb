#include "teleprinter/baudot_decode.h"

#include "teleprinter/baudot_tables.h"

namespace stentor {
namespace {

constexpr std::uint8_t kLargestCode = 31;
constexpr std::uint8_t kSpaceCode = 4;

}  // namespace

std::uint8_t BaudotReceiver::BaudotDecode(std::uint8_t code) {
  if (code > kLargestCode) return 0;
  if (IsShiftCode(code)) {
    if (code != kRus || RusEnabled) RxShift = code;
    if (RxShift != kFigs) rxLetters = RxShift;
    return 0;
  }
  const std::uint8_t character = TableEntry(TableForShift(RxShift), code);
  if (code == kSpaceCode && unshiftOnSpace && RxShift == kFigs) RxShift = rxLetters;
  return character;
}

std::uint8_t BaudotReceiver::Decode(std::uint8_t byte) {
  return AsciiMode ? AsciiFilter(byte) : BaudotDecode(byte);
}

std::uint8_t AsciiFilter(std::uint8_t byte) {
  if (byte < 0x20) return 0;
  if (byte <= 0xAF) return byte;
  if (byte <= 0xDF) return 0;
  if (byte <= 0xF1) return byte;
  return 0;
}

}  // namespace stentor
