#include "platform/terminal/frame_writer.h"

#include <string>
#include <string_view>
#include <utility>

namespace stentor {
namespace {

constexpr int kBold = 1;
constexpr int kBlink = 2;
constexpr int kReverse = 4;
// The bits of terminfo's ncv for them.
constexpr int kNcvReverse = 4;
constexpr int kNcvBlink = 8;
constexpr int kNcvBold = 32;
// ncurses' colour pair 0, which it sets between its drawings.
constexpr int kNormalForeground = 7;
constexpr int kNormalBackground = 0;
// The cursor address of nearly every terminal (ANSI's CUP, rows and columns from 1): written
// without going through tiparm.
constexpr std::string_view kAnsiCursorAddress = "\x1b[%i%p1%d;%p2%dH";

}  // namespace

FrameWriter::FrameWriter(TerminalCodes codes, ColourDepth depth)
    : codes_(std::move(codes)),
      depth_(depth),
      ansiAddress_(codes_.cursorAddress == kAnsiCursorAddress),
      canScroll_(!codes_.scrollRegion.empty() && !codes_.scrollForward.empty()) {
  for (int set = 0; set < static_cast<int>(attributeStrings_.size()); ++set) {
    attributeStrings_[static_cast<std::size_t>(set)] = WithAttributes(
        codes_.attributes, (set & kReverse) != 0, (set & kBlink) != 0, (set & kBold) != 0);
  }
  for (int colour = 0; colour < static_cast<int>(foregrounds_.size()); ++colour) {
    // setf and setb count blue-green-red: the same swap of red and blue as the PC's order.
    const int number = codes_.pcColourOrder ? AnsiColour(colour) : colour;
    foregrounds_[static_cast<std::size_t>(colour)] = WithParameters(codes_.foreground, number);
    backgrounds_[static_cast<std::size_t>(colour)] = WithParameters(codes_.background, number);
  }
}

void FrameWriter::Begin(int rows, int columns) {
  out_.clear();
  rows_ = rows;
  columns_ = columns;
}

// A scroll whose drawing the terminal did not take whole may have left its region set: the
// whole terminal scrolls again from here.
void FrameWriter::Clear() {
  Normal();
  if (canScroll_) out_ += WithParameters(codes_.scrollRegion, 0, rows_ - 1);
  out_ += codes_.clearScreen;
  row_ = 0;
  column_ = 0;
}

void FrameWriter::Put(int row, int column, std::string_view glyph, const CursesLook& look) {
  const bool lastCell = row == rows_ - 1 && column == columns_ - 1;
  const bool scrolls = lastCell && codes_.autoMargin && !codes_.lateWrap;
  // The terminal would scroll on the last cell and cannot stop it: leave the cell out.
  if (scrolls && (codes_.marginsOff.empty() || codes_.marginsOn.empty())) return;
  Move(row, column);
  SetLook(look);
  if (scrolls) out_ += codes_.marginsOff;
  out_ += glyph;
  if (scrolls) out_ += codes_.marginsOn;
  ++column_;
  // At the last column the cursor stays or wraps, as the terminal does it: not known.
  if (column_ >= columns_) row_ = column_ = kUnknown;
}

void FrameWriter::PlaceCursor(int row, int column) {
  Move(row, column);
}

// With the attributes as between drawings, so that what a terminal that erases in the current
// colours leaves in the new rows (and beside the screen) is what its clearing left there.
// Setting the region may move the cursor (xterm takes it home).
void FrameWriter::ScrollUp(int top, int bottom, int count) {
  if (!canScroll_ || count <= 0 || bottom <= top) return;
  Normal();
  out_ += WithParameters(codes_.scrollRegion, top, bottom);
  row_ = column_ = kUnknown;
  Move(bottom, 0);
  for (int i = 0; i < count; ++i) out_ += codes_.scrollForward;
  out_ += WithParameters(codes_.scrollRegion, 0, rows_ - 1);
  row_ = column_ = kUnknown;
}

const std::string& FrameWriter::Finish() {
  if (!out_.empty()) Normal();
  return out_;
}

void FrameWriter::Forget() {
  row_ = column_ = kUnknown;
  attributes_ = foreground_ = background_ = kUnknown;
}

void FrameWriter::Move(int row, int column) {
  if (row == row_ && column == column_) return;
  if (!codes_.moveInStandout && attributes_ != 0) SetAttributes(0);
  out_ += CursorAddress(row, column);
  row_ = row;
  column_ = column;
}

const std::string& FrameWriter::CursorAddress(int row, int column) {
  Address& address = addresses_[static_cast<std::size_t>(row * 7 + column) % addresses_.size()];
  if (address.row != row || address.column != column) {
    address.row = row;
    address.column = column;
    if (ansiAddress_) {
      address.bytes = "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
    } else {
      address.bytes = WithParameters(codes_.cursorAddress, row, column);
    }
  }
  return address.bytes;
}

void FrameWriter::SetLook(const CursesLook& look) {
  SetAttributes(AttributesOf(look));
  if (depth_ == ColourDepth::None) return;
  const PairColours colours = ColoursOfPair(look.pair, depth_);
  SetColours(colours.foreground, colours.background);
}

int FrameWriter::AttributesOf(const CursesLook& look) const {
  int attributes =
      (look.bold ? kBold : 0) | (look.blink ? kBlink : 0) | (look.reverse ? kReverse : 0);
  if (depth_ != ColourDepth::None && look.pair != 0) {
    const int ncv = codes_.attributesWithoutColour;
    if ((ncv & kNcvBold) != 0) attributes &= ~kBold;
    if ((ncv & kNcvBlink) != 0) attributes &= ~kBlink;
    if ((ncv & kNcvReverse) != 0) attributes &= ~kReverse;
  }
  return attributes;
}

// sgr and sgr0 may reset the colours too: they are sent again after either.
void FrameWriter::SetAttributes(int wanted) {
  if (wanted == attributes_) return;
  if (wanted != 0 && !codes_.attributes.empty()) {
    out_ += attributeStrings_[static_cast<std::size_t>(wanted)];
    foreground_ = background_ = kUnknown;
  } else {
    if (attributes_ == kUnknown || (attributes_ & ~wanted) != 0) {
      out_ += codes_.attributesOff;
      attributes_ = 0;
      foreground_ = background_ = kUnknown;
    }
    if ((wanted & kBold) != 0 && (attributes_ & kBold) == 0) out_ += codes_.bold;
    if ((wanted & kBlink) != 0 && (attributes_ & kBlink) == 0) out_ += codes_.blink;
    if ((wanted & kReverse) != 0 && (attributes_ & kReverse) == 0) out_ += codes_.reverse;
  }
  attributes_ = wanted;
}

void FrameWriter::SetColours(int foreground, int background) {
  if (foreground != foreground_) out_ += foregrounds_[static_cast<std::size_t>(foreground & 15)];
  if (background != background_) out_ += backgrounds_[static_cast<std::size_t>(background & 15)];
  foreground_ = foreground;
  background_ = background;
}

void FrameWriter::Normal() {
  SetAttributes(0);
  if (depth_ != ColourDepth::None) SetColours(kNormalForeground, kNormalBackground);
}

}  // namespace stentor
