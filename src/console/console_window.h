#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen_rect.h"
#include "console/text_area.h"
#include "console/window_spec.h"

namespace stentor {

// A window of the kit: its frame, its own text area with cursor and colour, the screen cells
// it covers while shown, and its own cells while it is taken off the screen.
struct ConsoleWindow {
  explicit ConsoleWindow(const WindowSpec& spec);

  ScreenRect outer;
  bool framed = false;
  bool clear = false;
  bool keep = false;
  std::uint8_t textAttr = 0x07;
  std::uint8_t frameAttr = 0x07;
  std::uint8_t titleAttr = 0x07;
  std::string title;
  TextArea area;
  bool shown = false;
  bool presented = false;  // shown at least once: cursor and contents are its own from then on
  CellBlock under;
  CellBlock content;
};

// Frame characters: a double line across, a single line down.
namespace frame_chars {
inline constexpr std::uint8_t kTopLeft = 0xD5;
inline constexpr std::uint8_t kAcross = 0xCD;
inline constexpr std::uint8_t kTopRight = 0xB8;
inline constexpr std::uint8_t kDown = 0xB3;
inline constexpr std::uint8_t kBottomLeft = 0xD4;
inline constexpr std::uint8_t kBottomRight = 0xBE;
}  // namespace frame_chars

// A window is framed only when asked and when it is wider and higher than two cells.
bool FrameFits(const ScreenRect& outer);
// The column at which a title of this length starts in the top border; titles longer than
// the border are cut to fit between the corners.
int TitleColumn(const ScreenRect& outer, std::size_t titleLength);
std::string_view FittedTitle(const ScreenRect& outer, std::string_view title);
// Draws the frame and the title of a framed window; an unframed one has neither.
void DrawFrame(VideoMemory& video, const ConsoleWindow& window);

}  // namespace stentor
