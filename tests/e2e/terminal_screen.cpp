#include "terminal_screen.h"

#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace stentor::e2e {
namespace {

constexpr std::uint32_t kWideCharTail = 0xFFFFFFFF;  // libvterm's right half of a wide cell
constexpr std::size_t kKittyStackLimit = 64;         // the oldest entry goes when it is full
constexpr int kKittySetAll = 1;
constexpr int kKittySetBits = 2;
constexpr int kKittyResetBits = 3;

TerminalScreen& Self(void* user) {
  return *static_cast<TerminalScreen*>(user);
}

void OnOutput(const char* bytes, std::size_t length, void* user) {
  Self(user).OnReply(std::string_view(bytes, length));
}

int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_ALTSCREEN) Self(user).OnAltScreen(value->boolean != 0);
  if (prop == VTERM_PROP_CURSORVISIBLE) Self(user).OnCursorVisible(value->boolean != 0);
  return 1;
}

std::string CellText(const VTermScreenCell& cell) {
  if (cell.chars[0] == 0) return " ";
  std::string text;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    text += Utf8(static_cast<char32_t>(cell.chars[i]));
  }
  return text;
}

std::string TrimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

int OnPushLine(int cols, const VTermScreenCell* cells, void* user) {
  std::string line;
  for (int col = 0; col < cols; ++col) {
    if (cells[col].chars[0] != kWideCharTail) line += CellText(cells[col]);
  }
  Self(user).OnScrolledOff(TrimRight(std::move(line)));
  return 1;
}

constexpr VTermScreenCallbacks kScreenCallbacks = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = OnTermProp,
    .bell = nullptr,
    .resize = nullptr,
    .sb_pushline = OnPushLine,
    .sb_popline = nullptr,
};

int ForegroundIndex(const VTermColor& colour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour)) return kDefaultColour;
  return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : kRgbColour;
}

int BackgroundIndex(const VTermColor& colour) {
  if (VTERM_COLOR_IS_DEFAULT_BG(&colour)) return kDefaultColour;
  return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : kRgbColour;
}

}  // namespace

std::string Utf8(char32_t character) {
  const auto c = static_cast<std::uint32_t>(character);
  auto byte = [](std::uint32_t value) { return static_cast<char>(value); };
  if (c < 0x80) return std::string(1, byte(c));
  if (c < 0x800) return {byte(0xC0 | (c >> 6)), byte(0x80 | (c & 0x3F))};
  if (c >= 0xD800 && c < 0xE000) return Utf8(U'\uFFFD');
  if (c < 0x10000) {
    return {byte(0xE0 | (c >> 12)), byte(0x80 | ((c >> 6) & 0x3F)), byte(0x80 | (c & 0x3F))};
  }
  if (c < 0x110000) {
    return {byte(0xF0 | (c >> 18)), byte(0x80 | ((c >> 12) & 0x3F)), byte(0x80 | ((c >> 6) & 0x3F)),
            byte(0x80 | (c & 0x3F))};
  }
  return Utf8(U'\uFFFD');
}

TerminalScreen::TerminalScreen(int cols, int rows, bool kittyKeyboard)
    : cols_(cols), rows_(rows), kittyKeyboard_(kittyKeyboard) {
  vterm_ = vterm_new(rows, cols);
  if (vterm_ == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, OnOutput, this);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

TerminalScreen::~TerminalScreen() {
  vterm_free(vterm_);
}

void TerminalScreen::Feed(std::string_view bytes) {
  // libvterm gets everything up to the end of each sequence before the sequence is handled
  // here, so answers and mode changes keep the order the program wrote them in.
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::optional<ControlSequence> sequence = scanner_.Step(static_cast<unsigned char>(bytes[i]));
    if (!sequence) continue;
    vterm_input_write(vterm_, bytes.data() + start, i + 1 - start);
    start = i + 1;
    Handle(*sequence);
  }
  vterm_input_write(vterm_, bytes.data() + start, bytes.size() - start);
  vterm_screen_flush_damage(screen_);
}

std::string TerminalScreen::TakeReplies() {
  std::string replies;
  replies.swap(replies_);
  return replies;
}

void TerminalScreen::Resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  vterm_set_size(vterm_, rows, cols);
}

void TerminalScreen::Handle(const ControlSequence& sequence) {
  if (sequence.escape) {
    if (sequence.final == 'c') {  // RIS: full reset
      privateModes_.clear();
      for (auto& stack : kittyStacks_) stack.clear();
    }
    return;
  }
  if (!sequence.intermediates.empty()) return;
  if (sequence.leader == '?' && (sequence.final == 'h' || sequence.final == 'l')) {
    for (int mode : sequence.params) {
      if (mode != ControlSequence::kMissing) privateModes_[mode] = sequence.final == 'h';
    }
  }
  if (sequence.final == 'u' && sequence.leader != 0 && kittyKeyboard_) HandleKitty(sequence);
}

void TerminalScreen::HandleKitty(const ControlSequence& sequence) {
  std::vector<unsigned>& stack = KittyStack();
  switch (sequence.leader) {
    case '?': {
      char reply[32];
      std::snprintf(reply, sizeof reply, "\x1b[?%uu", KittyFlags());
      replies_ += reply;
      break;
    }
    case '>':
      if (stack.size() >= kKittyStackLimit) stack.erase(stack.begin());
      stack.push_back(static_cast<unsigned>(sequence.Param(0, 0)));
      break;
    case '<': {
      const auto count = static_cast<std::size_t>(std::max(sequence.Param(0, 1), 1));
      stack.resize(stack.size() - std::min(count, stack.size()));
      break;
    }
    case '=': {
      if (stack.empty()) stack.push_back(0);
      const auto flags = static_cast<unsigned>(sequence.Param(0, 0));
      const int mode = sequence.Param(1, kKittySetAll);
      if (mode == kKittySetAll) stack.back() = flags;
      if (mode == kKittySetBits) stack.back() |= flags;
      if (mode == kKittyResetBits) stack.back() &= ~flags;
      break;
    }
    default:
      break;
  }
}

Cell TerminalScreen::CellAt(int row, int col) const {
  Cell result;
  if (row < 1 || row > rows_ || col < 1 || col > cols_) return result;
  VTermScreenCell cell;
  if (vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell) == 0) return result;
  result.text = CellText(cell);
  result.character = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  result.foreground = ForegroundIndex(cell.fg);
  result.background = BackgroundIndex(cell.bg);
  result.bold = cell.attrs.bold != 0;
  result.blink = cell.attrs.blink != 0;
  result.reverse = cell.attrs.reverse != 0;
  result.underline = cell.attrs.underline != 0;
  return result;
}

std::string TerminalScreen::Text(int row, int col, int length) const {
  std::string text;
  for (int c = col; c < col + length && c <= cols_; ++c) {
    const Cell cell = CellAt(row, c);
    if (static_cast<std::uint32_t>(cell.character) != kWideCharTail) text += cell.text;
  }
  return text;
}

std::string TerminalScreen::RowText(int row) const {
  return Text(row, 1, cols_);
}

Position TerminalScreen::Cursor() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return Position{position.row + 1, position.col + 1};
}

std::optional<bool> TerminalScreen::PrivateMode(int mode) const {
  const auto found = privateModes_.find(mode);
  if (found == privateModes_.end()) return std::nullopt;
  return found->second;
}

unsigned TerminalScreen::KittyFlags() const {
  const std::vector<unsigned>& stack = kittyStacks_[altScreen_ ? 1 : 0];
  return stack.empty() ? 0 : stack.back();
}

std::size_t TerminalScreen::KittyStackDepth(bool altScreen) const {
  return kittyStacks_[altScreen ? 1 : 0].size();
}

}  // namespace stentor::e2e
