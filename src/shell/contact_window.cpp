#include "shell/contact_window.h"

#include <algorithm>

#include "console/line_editor.h"

namespace stentor {
namespace {

constexpr std::string_view kTitle = "Log the contact";
constexpr std::uint8_t kTextAttr = 0x07;
constexpr std::uint8_t kFrameAttr = 0x07;
constexpr std::uint8_t kPromptAttr = 0x0E;
constexpr std::uint8_t kFieldAttr = 0x1F;
constexpr int kNoteRow = 11;
constexpr int kHelpRow = 12;
constexpr int kTextColumn = 7;
constexpr int kNoteWidth = 68;
constexpr std::string_view kHelp = "Enter: log it   Esc: cancel   Tab, Up, Down: next field";

constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kShiftTabScan = 0x0F;
constexpr std::uint8_t kUpScan = 0x48;
constexpr std::uint8_t kDownScan = 0x50;

struct FieldPlace {
  std::string_view prompt;
  int row;
  int column;  // of the prompt
  int maxLength;
  CountedString ContactDraft::*value;
};

// In the order Tab goes through them.
constexpr std::array<FieldPlace, 6> kFields{{
    {"Call     : ", 5, kTextColumn, 15, &ContactDraft::call},
    {"RST sent : ", 6, kTextColumn, 3, &ContactDraft::rstSent},
    {"RST rcvd : ", 6, 30, 3, &ContactDraft::rstRcvd},
    {"Name     : ", 7, kTextColumn, 30, &ContactDraft::name},
    {"QTH      : ", 8, kTextColumn, 30, &ContactDraft::qth},
    {"Comment  : ", 9, kTextColumn, 55, &ContactDraft::comment},
}};
constexpr int kCallField = 0;
constexpr int kNameField = 3;

int FieldColumn(const FieldPlace& field) {
  return field.column + static_cast<int>(field.prompt.size());
}

std::string Padded(std::string_view text, int width) {
  std::string padded(text.substr(0, std::min(text.size(), static_cast<std::size_t>(width))));
  padded.resize(static_cast<std::size_t>(width), ' ');
  return padded;
}

}  // namespace

bool ContactWindow::Edit(ContactDraft& draft,
                         const std::function<WindowNote(std::string_view call)>& noteFor,
                         const std::optional<WindowNote>& firstNote) {
  if (window_.Empty()) {
    console_.BuildWindow(window_, {.outer = {kLeft, kTop, kRight, kBottom},
                                   .frame = true,
                                   .clear = true,
                                   .keep = false,
                                   .textAttr = kTextAttr,
                                   .frameAttr = kFrameAttr,
                                   .titleAttr = kFrameAttr,
                                   .title = kTitle});
    console_.PresentWindow(window_);
    console_.PokeText(kHelp, kHelpRow, kTextColumn, kTextAttr);
  }
  std::array<CountedString, 6> values;
  for (std::size_t i = 0; i < kFields.size(); ++i) values[i] = draft.*kFields[i].value;
  DrawAll(values);
  ShowNote(firstNote ? *firstNote : noteFor(values[kCallField].View()));
  int index = values[kCallField].Empty() ? kCallField : kNameField;
  for (;;) {
    const Step step = EditField(index, values[static_cast<std::size_t>(index)]);
    if (step == Step::Escape) return false;
    if (index == kCallField) ShowNote(noteFor(values[kCallField].View()));
    if (step == Step::Accept) break;
    const int count = static_cast<int>(kFields.size());
    index = (index + (step == Step::Next ? 1 : count - 1)) % count;
  }
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    draft.*kFields[i].value = CountedString(TrimBlanks(values[i].View()));
  }
  return true;
}

ContactWindow::Step ContactWindow::EditField(int index, CountedString& value) {
  const FieldPlace& field = kFields[static_cast<std::size_t>(index)];
  LineEditor editor(value.View(), static_cast<std::size_t>(field.maxLength));
  VideoMemory& video = console_.Video();
  for (;;) {
    DrawField(index, editor.Text());
    video.SetCursor(field.row, FieldColumn(field) + static_cast<int>(editor.Cursor()));
    BiosKey key{console_.NextKey(), 0};
    if (key.character == 0) key.scan = console_.NextKey();
    Step step = Step::Stay;
    if (key.character == kTab) step = Step::Next;
    if (key.character == 0 && key.scan == kDownScan) step = Step::Next;
    if (key.character == 0 && (key.scan == kUpScan || key.scan == kShiftTabScan)) {
      step = Step::Previous;
    }
    if (step == Step::Stay) {
      const LineEditor::Outcome outcome = editor.Apply(key);
      if (outcome == LineEditor::Outcome::Escaped) return Step::Escape;
      if (outcome == LineEditor::Outcome::Accepted) step = Step::Accept;
    }
    if (step != Step::Stay) {
      value = CountedString(editor.Text());
      DrawField(index, value.View());
      return step;
    }
  }
}

void ContactWindow::DrawAll(const std::array<CountedString, 6>& values) {
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    console_.PokeText(kFields[i].prompt, kFields[i].row, kFields[i].column, kPromptAttr);
    DrawField(static_cast<int>(i), values[i].View());
  }
}

void ContactWindow::DrawField(int index, std::string_view text) {
  const FieldPlace& field = kFields[static_cast<std::size_t>(index)];
  console_.PokeText(Padded(text, field.maxLength + 1), field.row, FieldColumn(field), kFieldAttr);
}

void ContactWindow::ShowNote(const WindowNote& note) {
  console_.PokeText(Padded({}, kNoteWidth), kNoteRow, kTextColumn, kTextAttr);
  const std::string_view text = note.text;
  console_.PokeText(text.substr(0, std::min<std::size_t>(text.size(), kNoteWidth)), kNoteRow,
                    kTextColumn, note.attr);
}

void ContactWindow::Close() {
  if (!window_.Empty()) console_.DropWindow(window_);
}

}  // namespace stentor
