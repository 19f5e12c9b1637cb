#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "console/console.h"
#include "console/screen_rect.h"
#include "platform/video_memory.h"

namespace stentor {

// The receive window's history: the rows that scrolled off its top, with their colours, the
// last kRows of them, and a view that pages back through them in the window.
//
// While the view is back, the window shows history; the live rows are kept aside, and the
// received text still goes into them (BeforeLiveOutput puts them back for the writer,
// AfterLiveOutput takes them aside again and redraws the view, which stays on the rows it
// shows while new rows arrive). A mark on the window's bottom border says how many rows back
// the view is. Live puts the live rows and the border back.
class ReceiveHistory {
 public:
  static constexpr std::size_t kRows = 5000;  // 5000 rows of up to 80 cells: 800 KB

  // window: the receive window's text area (absolute), border: the row of its bottom border.
  ReceiveHistory(VideoMemory& video, const ScreenRect& area, int borderRow);

  // Keeps the area's top row; called just before the area scrolls up.
  void RowScrolledOff();

  bool Back() const { return back_ > 0; }
  // Rows the view is back from the live rows.
  std::size_t RowsBack() const { return back_; }
  std::size_t Stored() const { return rows_.size(); }

  // A page back (towards older rows) and forward; forward past the live rows is Live.
  void PageBack();
  void PageForward();
  void Live();

  // Around everything that writes into the window while the view may be back.
  void BeforeLiveOutput();
  void AfterLiveOutput();

 private:
  // The character and attribute bytes of a row of the area (up to a whole screen row).
  using Row = std::array<std::uint8_t, 2 * VideoMemory::kColumns>;

  int Height() const { return area_.bottom - area_.top + 1; }
  int Width() const { return area_.right - area_.left + 1; }
  Row ReadRow(int screenRow) const;
  void WriteRow(int screenRow, const Row& row);
  void KeepLive();
  void PutLive();
  void DrawView();
  void DrawMark();
  void PutBorder();

  VideoMemory& video_;
  ScreenRect area_;
  int borderRow_;
  std::deque<Row> rows_;
  std::vector<Row> live_;      // the live rows while the view is back
  std::optional<Row> border_;  // the border as it was before the mark
  std::size_t back_ = 0;
  std::size_t scrolledWhileOut_ = 0;
  bool liveOut_ = false;  // the live rows are on the screen for a writer
};

}  // namespace stentor
