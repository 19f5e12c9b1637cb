#include "console/line_editor.h"

#include <algorithm>

namespace stentor {
namespace {

constexpr char kBlank = ' ';

}  // namespace

LineEditor::LineEditor(std::string_view text, std::size_t maxLength)
    : text_(text.substr(0, std::min(text.size(), maxLength))),
      maxLength_(maxLength),
      cursor_(text_.size()) {}

LineEditor::Outcome LineEditor::Apply(BiosKey key) {
  const bool first = firstKey_;
  firstKey_ = false;
  if (key.character == 0) {
    ApplyExtended(key.scan);
    return Outcome::Editing;
  }
  if (first && IsTextCharacter(key.character)) {
    text_.clear();
    cursor_ = 0;
  }
  return ApplyCharacter(key.character);
}

LineEditor::Outcome LineEditor::ApplyCharacter(std::uint8_t ch) {
  using namespace editor_keys;
  switch (ch) {
    case kEnter:
      return Outcome::Accepted;
    case kEscape:
      return Outcome::Escaped;
    case kBackspace:
      if (cursor_ > 0) text_.erase(--cursor_, 1);
      return Outcome::Editing;
    default:
      if (IsTextCharacter(ch)) Type(ch);
      return Outcome::Editing;
  }
}

void LineEditor::ApplyExtended(std::uint8_t scan) {
  using namespace editor_keys;
  switch (scan) {
    case kLeft:
      if (cursor_ > 0) --cursor_;
      break;
    case kRight:
      if (cursor_ < text_.size()) ++cursor_;
      break;
    case kHome:
      cursor_ = 0;
      break;
    case kEnd:
      cursor_ = text_.size();
      break;
    case kWordLeft:
      WordLeft();
      break;
    case kWordRight:
      WordRight();
      break;
    case kDelete:
      if (cursor_ < text_.size()) text_.erase(cursor_, 1);
      break;
    case kInsert:
      inserting_ = !inserting_;
      break;
    default:
      break;
  }
}

void LineEditor::Type(std::uint8_t ch) {
  const char c = static_cast<char>(ch);
  if (!inserting_ && cursor_ < text_.size()) {
    text_[cursor_++] = c;
  } else if (text_.size() < maxLength_) {
    text_.insert(cursor_++, 1, c);
  }
}

// To the start of the word before the cursor.
void LineEditor::WordLeft() {
  while (cursor_ > 0 && text_[cursor_ - 1] == kBlank) --cursor_;
  while (cursor_ > 0 && text_[cursor_ - 1] != kBlank) --cursor_;
}

// To the start of the next word, or the end of the text.
void LineEditor::WordRight() {
  while (cursor_ < text_.size() && text_[cursor_] != kBlank) ++cursor_;
  while (cursor_ < text_.size() && text_[cursor_] == kBlank) ++cursor_;
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return text.substr(0, 0);
  const std::size_t last = text.find_last_not_of(kBlank);
  return text.substr(first, last - first + 1);
}

}  // namespace stentor
