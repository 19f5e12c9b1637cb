#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "console/window_spec.h"
#include "platform/counted_string.h"
#include "platform/pc.h"

namespace stentor {

// A window of the console kit, or empty.
struct WindowHandle {
  int id = 0;
  bool Empty() const { return id == 0; }
  friend bool operator==(const WindowHandle&, const WindowHandle&) = default;
};

// The text window kit over the PC's screen: console output into the active text area,
// direct cell writes, overlapping framed windows with saved contents, keyboard, mouse and
// the one-line editor. Rows and columns count from 1; absolute positions are whole-screen
// cells, others are relative to the active text area.
class Console {
 public:
  explicit Console(Pc& pc);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Console output at the cursor of the active text area in TextColour. CR goes to the left
  // edge, LF one row down (scrolling on the last row, the new row blank in TextColour), BS
  // one left but not past the edge; a character in the last column wraps. Output does nothing
  // while an I/O error is pending. A noted Ctrl-Break ends the program here (code 255) after
  // writing "^C" and a line end.
  void ConsolePut(std::string_view text);
  void ConsolePut(const CountedString& text) { ConsolePut(text.View()); }
  void ConsolePut(const char* text) { ConsolePut(std::string_view(text)); }
  void ConsolePutByte(std::uint8_t byte);
  void ConsoleNewLine();

  // Characters with attr straight into absolute cells, in screen order; no cursor move, no
  // clipping (bytes past the last cell of the screen are dropped).
  void PokeText(std::string_view text, int row, int column, std::uint8_t attr);
  // The same, the cells keeping their attributes.
  void PokeChars(std::string_view text, int row, int column);

  void SetBackdrop(int colour);  // bits 4 to 6 of TextColour
  void SetTextColour(std::uint8_t attr);
  std::uint8_t TextColour() const;
  void ClearTextArea();  // blanks in TextColour, cursor to the top-left
  void SetTextArea(int left, int top, int right, int bottom);  // absolute corners
  void PlaceCursor(int column, int row);  // relative; outside the area, ignored
  int CursorColumn() const;
  int CursorRow() const;
  int ScreenColumn() const;
  int ScreenRow() const;
  void PauseMs(int milliseconds);

  // Keyboard. NextKey gives the character; for an extended key 0, then the scan code at the
  // next call. A noted Ctrl-Break ends the program here and at KeyReady.
  bool KeyReady();
  std::uint8_t NextKey();
  std::uint8_t ShiftFlags();

  // Windows. Corners are absolute outer corners.
  void BuildWindow(WindowHandle& handle, const WindowSpec& spec);
  void PresentWindow(WindowHandle handle);
  void RaiseWindow(WindowHandle handle);
  void FocusWindow(WindowHandle handle);
  void DropWindow(WindowHandle& handle);
  WindowHandle ActiveWindow() const;
  // Calls hook just before the window's text area scrolls up (its top row still there).
  void SetScrollHook(WindowHandle handle, std::function<void()> hook);
  bool Shown(WindowHandle handle) const;

  // The one-line editor: prompt at the absolute cell, the field after it (maxLen + 1 cells)
  // holding text. Enter ends with the edited text, Esc with the text as it was and escaped
  // set. Blanks at both ends of the result are removed.
  void EditField(std::string_view prompt, int row, int column, int maxLen, std::uint8_t promptAttr,
                 std::uint8_t textAttr, std::uint8_t ctrlAttr, bool& escaped, CountedString& text);

  // Mouse (no driver: no presses).
  void MouseStart();
  void MousePointerOn();
  bool LeftClicks(std::uint16_t& count, std::uint8_t& column, std::uint8_t& row);

  // The text screen the windows are drawn on, for what colours or reads cells directly.
  VideoMemory& Video() { return pc_.Video(); }

 private:
  struct Impl;
  Pc& pc_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace stentor
