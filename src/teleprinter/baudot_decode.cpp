#include "teleprinter/baudot_decode.h"

#include "teleprinter/baudot_tables.h"

namespace stentor {
namespace {

constexpr std::uint8_t kLargestCode = 31;

}  // namespace

std::uint8_t BaudotReceiver::BaudotDecode(std::uint8_t code) {
  if (code > kLargestCode) return 0;
  if (IsShiftCode(code)) {
    if (code != kRus || RusEnabled) RxShift = code;
    return 0;
  }
  return TableEntry(TableForShift(RxShift), code);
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
