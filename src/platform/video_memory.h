#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace stentor {

// The colour text buffer at B800h: 25 rows of 80 cells, each the character byte (code page
// 866) followed by its attribute byte. Rows and columns count from 1. The hardware cursor
// is kept here too, as the BIOS keeps it.
class VideoMemory {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr std::size_t kBytes = kRows * kColumns * 2;

  static constexpr std::size_t CellIndex(int row, int column) {
    return static_cast<std::size_t>(kColumns * (row - 1) + (column - 1));
  }

  std::uint8_t Byte(std::size_t offset) const { return offset < kBytes ? bytes_[offset] : 0; }
  void SetByte(std::size_t offset, std::uint8_t value) {
    if (offset < kBytes) bytes_[offset] = value;
  }

  std::uint8_t Char(int row, int column) const { return Byte(2 * CellIndex(row, column)); }
  std::uint8_t Attr(int row, int column) const { return Byte(2 * CellIndex(row, column) + 1); }
  void SetChar(int row, int column, std::uint8_t ch) { SetByte(2 * CellIndex(row, column), ch); }
  void SetAttr(int row, int column, std::uint8_t attr) {
    SetByte(2 * CellIndex(row, column) + 1, attr);
  }
  void SetCell(int row, int column, std::uint8_t ch, std::uint8_t attr) {
    SetChar(row, column, ch);
    SetAttr(row, column, attr);
  }

  const std::array<std::uint8_t, kBytes>& Bytes() const { return bytes_; }
  void Load(const std::array<std::uint8_t, kBytes>& bytes) { bytes_ = bytes; }

  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return cursorColumn_; }
  void SetCursor(int row, int column) {
    cursorRow_ = row;
    cursorColumn_ = column;
  }

 private:
  std::array<std::uint8_t, kBytes> bytes_ = BlankScreen();
  int cursorRow_ = 1;
  int cursorColumn_ = 1;

  static constexpr std::array<std::uint8_t, kBytes> BlankScreen() {
    std::array<std::uint8_t, kBytes> b{};
    for (std::size_t i = 0; i < kBytes; i += 2) {
      b[i] = 0x20;
      b[i + 1] = 0x07;
    }
    return b;
  }
};

}  // namespace stentor
