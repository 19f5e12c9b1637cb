#include "rxdisplay/receive_history.h"

#include <algorithm>
#include <string>

namespace stentor {
namespace {

constexpr std::uint8_t kMarkAttr = 0x1E;  // yellow on blue, as the received text
constexpr int kMarkEndFromRight = 2;      // the mark ends two cells left of the corner

}  // namespace

ReceiveHistory::ReceiveHistory(VideoMemory& video, const ScreenRect& area, int borderRow)
    : video_(video), area_(area), borderRow_(borderRow) {}

ReceiveHistory::Row ReceiveHistory::ReadRow(int screenRow) const {
  Row row{};
  for (int i = 0; i < Width(); ++i) {
    row[static_cast<std::size_t>(i) * 2] = video_.Char(screenRow, area_.left + i);
    row[static_cast<std::size_t>(i) * 2 + 1] = video_.Attr(screenRow, area_.left + i);
  }
  return row;
}

void ReceiveHistory::WriteRow(int screenRow, const Row& row) {
  for (int i = 0; i < Width(); ++i) {
    const auto at = static_cast<std::size_t>(i) * 2;
    video_.SetCell(screenRow, area_.left + i, row[at], row[at + 1]);
  }
}

void ReceiveHistory::RowScrolledOff() {
  rows_.push_back(ReadRow(area_.top));
  if (rows_.size() > kRows) rows_.pop_front();
  if (Back()) ++scrolledWhileOut_;
}

void ReceiveHistory::KeepLive() {
  live_.clear();
  for (int row = area_.top; row <= area_.bottom; ++row) live_.push_back(ReadRow(row));
}

void ReceiveHistory::PutLive() {
  for (int i = 0; i < Height(); ++i) WriteRow(area_.top + i, live_[static_cast<std::size_t>(i)]);
}

void ReceiveHistory::PageBack() {
  const std::size_t page = static_cast<std::size_t>(std::max(Height() - 1, 1));
  const std::size_t back = std::min(back_ + page, rows_.size());
  if (back == back_) return;
  if (!Back()) {
    KeepLive();
    border_ = ReadRow(borderRow_);
  }
  back_ = back;
  DrawView();
}

void ReceiveHistory::PageForward() {
  if (!Back()) return;
  const std::size_t page = static_cast<std::size_t>(std::max(Height() - 1, 1));
  if (back_ <= page) {
    Live();
    return;
  }
  back_ -= page;
  DrawView();
}

void ReceiveHistory::Live() {
  if (!Back()) return;
  PutLive();
  PutBorder();
  back_ = 0;
  live_.clear();
}

void ReceiveHistory::BeforeLiveOutput() {
  if (!Back()) return;
  PutLive();
  scrolledWhileOut_ = 0;
  liveOut_ = true;
}

void ReceiveHistory::AfterLiveOutput() {
  if (!liveOut_) return;
  liveOut_ = false;
  KeepLive();
  // The view stays on the rows it shows: the rows that arrived push it further back.
  back_ = std::min(back_ + scrolledWhileOut_, rows_.size());
  DrawView();
}

// The rows of history and live rows together, oldest first: the view shows the Height()
// rows that end back_ rows before the last live row.
void ReceiveHistory::DrawView() {
  const std::size_t total = rows_.size() + live_.size();
  const std::size_t first = total - back_ - static_cast<std::size_t>(Height());
  for (int i = 0; i < Height(); ++i) {
    const std::size_t index = first + static_cast<std::size_t>(i);
    WriteRow(area_.top + i, index < rows_.size() ? rows_[index] : live_[index - rows_.size()]);
  }
  DrawMark();
}

void ReceiveHistory::DrawMark() {
  PutBorder();
  const std::string mark = " \x18 " + std::to_string(back_) + " rows back, End: live ";
  const int start = area_.right - kMarkEndFromRight - static_cast<int>(mark.size()) + 1;
  for (std::size_t i = 0; i < mark.size(); ++i) {
    video_.SetCell(borderRow_, start + static_cast<int>(i), static_cast<std::uint8_t>(mark[i]),
                   kMarkAttr);
  }
}

void ReceiveHistory::PutBorder() {
  if (border_) WriteRow(borderRow_, *border_);
}

}  // namespace stentor
