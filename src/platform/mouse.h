#pragma once

#include <cstdint>

namespace stentor {

// Left-button presses since the last query, and the cell (from 1) of the last one.
struct MousePresses {
  std::uint16_t count = 0;
  std::uint8_t column = 0;
  std::uint8_t row = 0;
};

// The mouse driver (INT 33h) as far as the program uses it.
class Mouse {
 public:
  bool Installed() const { return installed_; }
  void SetInstalled(bool installed) { installed_ = installed; }

  // Function 0: resets the driver; presses counted so far are forgotten.
  void Reset() { presses_ = {}; }
  void ShowPointer() { pointerShown_ = true; }
  bool PointerShown() const { return pointerShown_; }

  void NoteLeftPress(int column, int row) {
    if (!installed_) return;
    if (presses_.count < UINT16_MAX) ++presses_.count;
    presses_.column = static_cast<std::uint8_t>(column);
    presses_.row = static_cast<std::uint8_t>(row);
  }
  // Function 5 for the left button: the presses since the last call.
  MousePresses TakeLeftPresses() {
    const MousePresses presses = presses_;
    presses_.count = 0;
    return presses;
  }

 private:
  bool installed_ = false;
  bool pointerShown_ = false;
  MousePresses presses_;
};

}  // namespace stentor
