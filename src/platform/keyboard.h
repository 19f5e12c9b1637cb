#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace stentor {

// One entry of the BIOS key buffer: the character (0 for an extended key) and the scan code.
struct BiosKey {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const BiosKey&, const BiosKey&) = default;
};

// Bits of the BIOS shift-state byte at 0040:0017.
namespace shift_bits {
inline constexpr std::uint8_t kRightShift = 0x01;
inline constexpr std::uint8_t kLeftShift = 0x02;
inline constexpr std::uint8_t kCtrl = 0x04;
inline constexpr std::uint8_t kAlt = 0x08;
inline constexpr std::uint8_t kScrollLock = 0x10;
inline constexpr std::uint8_t kNumLock = 0x20;
inline constexpr std::uint8_t kCapsLock = 0x40;
inline constexpr std::uint8_t kInsert = 0x80;
}  // namespace shift_bits

// The BIOS key buffer, the shift-state byte and the Ctrl-Break flag.
class BiosKeyboard {
 public:
  static constexpr std::size_t kBufferKeys = 15;  // as the BIOS's 32-byte ring holds

  // False when the buffer is full; the key is not taken.
  bool Push(BiosKey key) {
    if (buffer_.size() >= kBufferKeys) return false;
    buffer_.push_back(key);
    return true;
  }
  bool Available() const { return !buffer_.empty(); }
  BiosKey Pop() {
    if (buffer_.empty()) return {};
    const BiosKey key = buffer_.front();
    buffer_.pop_front();
    return key;
  }
  std::size_t Size() const { return buffer_.size(); }

  std::uint8_t ShiftFlags() const { return shiftFlags_; }
  void SetShiftFlags(std::uint8_t flags) { shiftFlags_ = flags; }

  void NoteBreak() { breakPending_ = true; }
  // True once for each noted Ctrl-Break.
  bool TakeBreak() {
    const bool pending = breakPending_;
    breakPending_ = false;
    return pending;
  }

 private:
  std::deque<BiosKey> buffer_;
  std::uint8_t shiftFlags_ = 0;
  bool breakPending_ = false;
};

}  // namespace stentor
