#include "teleprinter/tx_queue_view.h"

#include <algorithm>

namespace stentor {
namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kFirstPrintable = 0x20;
// Refused marks kept beyond the queue and what fits: a key held down on a full queue must
// not grow the record without end.
constexpr std::size_t kMostEntries = 1024;

constexpr bool IsLineEnd(std::uint8_t c) {
  return c == kCarriageReturn || c == kLineFeed;
}

}  // namespace

void TxQueueView::Queued(std::uint8_t character) {
  entries_.push_back({character, Kind::Queued});
  Put(entries_.back());
  dos_.IoCheck("AcceptTypedChar");
}

void TxQueueView::Refused(std::uint8_t mark) {
  entries_.push_back({mark, Kind::Refused});
  Put(entries_.back());
  dos_.IoCheck("AcceptTypedChar");
}

void TxQueueView::Sent(const CountedString& queue) {
  const auto first = std::find_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return e.kind == Kind::Queued; });
  for (auto it = entries_.begin(); it != entries_.end() && it <= first; ++it) it->kind = Kind::Sent;
  Render(queue);
}

void TxQueueView::Unqueued(const CountedString& queue) {
  const auto last = std::find_if(entries_.rbegin(), entries_.rend(),
                                 [](const Entry& e) { return e.kind == Kind::Queued; });
  if (last != entries_.rend()) entries_.erase(std::prev(last.base()), entries_.end());
  Render(queue);
}

void TxQueueView::Replaced(const CountedString& queue, bool cut, std::uint8_t mark) {
  Reconcile(queue);
  if (cut) entries_.push_back({mark, Kind::Refused});
  Render(queue);
}

void TxQueueView::Cleared() {
  entries_.clear();
  Render(CountedString());
}

// The record's queued characters are the queue's; where they are not (the queue was changed
// as a whole), the queue is taken afresh after what was sent, and the marks among the old
// queued characters go.
void TxQueueView::Reconcile(const CountedString& queue) {
  std::string recorded;
  for (const Entry& e : entries_) {
    if (e.kind == Kind::Queued) recorded.push_back(static_cast<char>(e.character));
  }
  if (recorded == queue.View()) return;
  const auto first = std::find_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return e.kind == Kind::Queued; });
  entries_.erase(first, entries_.end());
  for (const char c : queue.View())
    entries_.push_back({static_cast<std::uint8_t>(c), Kind::Queued});
}

// Drops the rows above the window that hold nothing still queued. Rows start afresh at the
// left edge, so what stays is laid out as before.
void TxQueueView::Trim() {
  std::vector<int> rowOf(entries_.size());
  int row = 0;
  int column = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    rowOf[i] = row;
    if (IsLineEnd(entries_[i].character)) {
      ++row;
      column = 0;
    } else if (entries_[i].character >= kFirstPrintable && ++column == kColumns) {
      ++row;
      column = 0;
    }
  }
  const int firstShown = row - (kRows - 1);
  std::size_t drop = 0;
  while (drop < entries_.size() && rowOf[drop] < firstShown &&
         entries_[drop].kind != Kind::Queued) {
    ++drop;
  }
  if (drop < entries_.size() && rowOf[drop] < firstShown) {
    while (drop > 0 && rowOf[drop - 1] == rowOf[drop]) --drop;  // whole rows only
  }
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(drop));
  for (auto it = entries_.begin(); entries_.size() > kMostEntries && it != entries_.end();) {
    it = it->kind == Kind::Refused ? entries_.erase(it) : std::next(it);
  }
}

void TxQueueView::Render(const CountedString& queue) {
  Reconcile(queue);
  Trim();
  if (console_.ActiveWindow() != windows_.TxWindow) console_.FocusWindow(windows_.TxWindow);
  console_.ClearTextArea();
  for (const Entry& e : entries_) Put(e);
  dos_.IoCheck("TxQueueView");
}

void TxQueueView::Put(const Entry& entry) {
  if (IsLineEnd(entry.character)) {
    console_.ConsoleNewLine();
    return;
  }
  // Other control bytes (a macro may hold them) are not shown.
  if (entry.character < kFirstPrintable) return;
  if (entry.kind != Kind::Sent) {
    console_.ConsolePutByte(entry.character);
    return;
  }
  const std::uint8_t colour = console_.TextColour();
  console_.SetTextColour(static_cast<std::uint8_t>((colour & 0xF0) | kSentForeground));
  console_.ConsolePutByte(entry.character);
  console_.SetTextColour(colour);
}

}  // namespace stentor
