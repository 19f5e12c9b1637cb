#pragma once

#include <cstdint>
#include <string_view>

#include "console/screen_rect.h"

namespace stentor {

// What a window is built from: its absolute outer corners, whether it has a frame, whether
// building it blanks its area, whether the cells it covers are kept (and put back when it
// goes), its colours and its title.
struct WindowSpec {
  ScreenRect outer;
  bool frame = false;
  bool clear = false;
  bool keep = false;
  std::uint8_t textAttr = 0x07;
  std::uint8_t frameAttr = 0x07;
  std::uint8_t titleAttr = 0x07;
  std::string_view title;
};

}  // namespace stentor
