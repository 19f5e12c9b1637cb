#include <algorithm>

#include "console/console.h"
#include "console/console_impl.h"
#include "console/line_editor.h"
#include "console/screen_cells.h"

namespace stentor {
namespace {

constexpr char kBlank = ' ';

// The field: maxLength + 1 cells, the text and then blanks; a control character stands out
// in ctrlAttr.
void DrawField(VideoMemory& video, CellNumber first, std::size_t maxLength, std::string_view text,
               std::uint8_t textAttr, std::uint8_t ctrlAttr) {
  for (std::size_t i = 0; i <= maxLength; ++i) {
    const char ch = i < text.size() ? text[i] : kBlank;
    const bool control = static_cast<std::uint8_t>(ch) < editor_keys::kFirstPrintable;
    PokeCells(video, first + static_cast<CellNumber>(i), std::string_view(&ch, 1),
              control ? ctrlAttr : textAttr);
  }
}

}  // namespace

void Console::EditField(std::string_view prompt, int row, int column, int maxLen,
                        std::uint8_t promptAttr, std::uint8_t textAttr, std::uint8_t ctrlAttr,
                        bool& escaped, CountedString& text) {
  impl_->EnsureFullScreen();
  VideoMemory& video = pc_.Video();
  const CellNumber promptCell = CellAt(row, column);
  PokeCells(video, promptCell, prompt, promptAttr);
  const CellNumber fieldCell = promptCell + static_cast<CellNumber>(prompt.size());
  const auto maxLength =
      static_cast<std::size_t>(std::clamp(maxLen, 0, static_cast<int>(CountedString::kCapacity)));

  LineEditor editor(text.View(), maxLength);
  LineEditor::Outcome outcome = LineEditor::Outcome::Editing;
  while (outcome == LineEditor::Outcome::Editing) {
    DrawField(video, fieldCell, maxLength, editor.Text(), textAttr, ctrlAttr);
    SetCursorAtCell(video, fieldCell + static_cast<CellNumber>(editor.Cursor()));
    BiosKey key{NextKey(), 0};
    if (key.character == 0) key.scan = NextKey();
    outcome = editor.Apply(key);
  }
  escaped = outcome == LineEditor::Outcome::Escaped;
  if (!escaped) text = CountedString(TrimBlanks(editor.Text()));
  const std::string_view shown = text.View();
  DrawField(video, fieldCell, maxLength, shown.substr(0, std::min(shown.size(), maxLength)),
            textAttr, ctrlAttr);
  impl_->ShowCursor();
}

}  // namespace stentor
