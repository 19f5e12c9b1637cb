#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "platform/counted_string.h"

namespace stentor {

// What the contact window edits, as typed (code page 866 bytes).
struct ContactDraft {
  CountedString call;
  CountedString rstSent;
  CountedString rstRcvd;
  CountedString name;
  CountedString qth;
  CountedString comment;
};

// A line of the window under the fields: worked before, or why a contact was not logged.
struct WindowNote {
  std::string text;
  std::uint8_t attr = 0x07;
};

// The window in which F5 logs a contact: a framed window over the receive window, "Log the
// contact", with the six fields of the draft, a note line and a line of key help. Tab and
// Down go to the next field, Shift-Tab and Up to the one before (round the end); each field
// edits as the call entry does (a character as the first key in a field replaces its text).
// Enter takes the fields, Esc leaves the draft as it was.
class ContactWindow {
 public:
  // Outer corners, absolute.
  static constexpr int kLeft = 5;
  static constexpr int kTop = 4;
  static constexpr int kRight = 76;
  static constexpr int kBottom = 13;

  explicit ContactWindow(Console& console) : console_(console) {}

  // Shows the window (when it is not shown yet) and edits the draft; the note for a call
  // comes from noteFor, asked again whenever the call field is left. True after Enter (the
  // draft holds the fields, blanks at their ends removed), false after Esc (the draft is
  // unchanged). The window stays shown until Close. A first note, when given, stands in
  // place of the call's until the call field is left.
  bool Edit(ContactDraft& draft, const std::function<WindowNote(std::string_view call)>& noteFor,
            const std::optional<WindowNote>& firstNote = std::nullopt);
  // Shows a note in place of the one shown.
  void ShowNote(const WindowNote& note);
  // Takes the window off the screen; the cells it covered come back.
  void Close();

 private:
  enum class Step { Next, Previous, Accept, Escape, Stay };
  Step EditField(int index, CountedString& value);
  void DrawAll(const std::array<CountedString, 6>& values);
  void DrawField(int index, std::string_view text);

  Console& console_;
  WindowHandle window_;
};

}  // namespace stentor
