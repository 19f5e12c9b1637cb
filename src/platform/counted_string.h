#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace stentor {

// A text of 0 to 255 bytes, as the PC's Pascal run-time keeps it: a length and the bytes.
// Appending or inserting past 255 bytes drops what does not fit, at the end, silently.
// Positions count from 1.
class CountedString {
 public:
  static constexpr std::size_t kCapacity = 255;

  CountedString() = default;
  CountedString(std::string_view text) { Append(text); }  // NOLINT: implicit by design
  CountedString(const char* text) : CountedString(std::string_view(text)) {}

  std::size_t Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  bool Full() const { return length_ == kCapacity; }

  // The byte at 1-based position; 0 outside the text.
  std::uint8_t At(std::size_t position) const {
    return position >= 1 && position <= length_ ? bytes_[position - 1] : 0;
  }
  std::uint8_t First() const { return At(1); }

  std::string_view View() const { return {reinterpret_cast<const char*>(bytes_.data()), length_}; }
  std::string Str() const { return std::string(View()); }
  const std::uint8_t* Data() const { return bytes_.data(); }

  void Clear() { length_ = 0; }
  void Append(std::string_view text);
  void Append(const CountedString& text) { Append(text.View()); }
  void AppendByte(std::uint8_t byte);
  // Inserts before the 1-based position (Length() + 1 appends); the tail past 255 is dropped.
  void Insert(std::size_t position, std::string_view text);
  // Deletes up to count bytes from the 1-based position; a position past the end does nothing.
  void Delete(std::size_t position, std::size_t count);
  // Cuts the text to at most length bytes.
  void Truncate(std::size_t length);
  // 1-based position of the first occurrence of needle, 0 when there is none.
  std::size_t Find(std::string_view needle) const;

  CountedString& operator+=(std::string_view text) {
    Append(text);
    return *this;
  }
  friend bool operator==(const CountedString& a, const CountedString& b) {
    return a.View() == b.View();
  }

 private:
  std::uint8_t length_ = 0;
  std::array<std::uint8_t, kCapacity> bytes_{};
};

inline CountedString operator+(CountedString a, std::string_view b) {
  a.Append(b);
  return a;
}

}  // namespace stentor
