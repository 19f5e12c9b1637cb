#include "platform/terminal/utf8.h"

namespace stentor {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct LeadByte {
  std::size_t length;
  char32_t bits;
  char32_t minimum;  // the smallest value this length may carry (shorter forms are overlong)
};

constexpr LeadByte Classify(std::uint8_t b) {
  if (b < 0x80) return {1, b, 0};
  if ((b & 0xE0) == 0xC0) return {2, static_cast<char32_t>(b & 0x1F), 0x80};
  if ((b & 0xF0) == 0xE0) return {3, static_cast<char32_t>(b & 0x0F), 0x800};
  if ((b & 0xF8) == 0xF0) return {4, static_cast<char32_t>(b & 0x07), 0x10000};
  return {0, 0, 0};
}

constexpr bool IsContinuation(std::uint8_t b) {
  return (b & 0xC0) == 0x80;
}

}  // namespace

Utf8Read ReadUtf8(std::span<const std::uint8_t> bytes) {
  using Status = Utf8Read::Status;
  if (bytes.empty()) return {Status::Incomplete, 0, 0};
  const LeadByte lead = Classify(bytes[0]);
  if (lead.length == 0) return {Status::Invalid, 0, 0};
  char32_t value = lead.bits;
  for (std::size_t i = 1; i < lead.length; ++i) {
    if (i >= bytes.size()) return {Status::Incomplete, 0, 0};
    if (!IsContinuation(bytes[i])) return {Status::Invalid, 0, 0};
    value = (value << 6) | (bytes[i] & 0x3F);
  }
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (value < lead.minimum || value > 0x10FFFF || surrogate) return {Status::Invalid, 0, 0};
  return {Status::Complete, value, lead.length};
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  auto put = [&out](char32_t byte) { out.push_back(static_cast<char>(byte)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

}  // namespace stentor
