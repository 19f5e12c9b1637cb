#pragma once

#include <map>
#include <vector>

#include "console/console_window.h"
#include "platform/video_memory.h"

namespace stentor {

// The windows of the kit and the order in which the shown ones lie on the screen. Each shown
// window keeps the cells it covers; a window's own cells are taken from the screen whenever
// it is taken off, so whatever the program wrote straight into them is kept.
class WindowStack {
 public:
  explicit WindowStack(VideoMemory& video) : video_(video) {}

  // A new window, not shown; its id is never 0.
  int Build(const WindowSpec& spec);
  // Shows a window that is not shown and makes it active; a shown window is left as it is.
  void Present(int id);
  // Puts a shown window on top and makes it active.
  void Raise(int id);
  // Takes a window off the screen, putting back exactly the cells it covered, and forgets it.
  void Drop(int id);

  bool Exists(int id) const { return windows_.contains(id); }
  bool Shown(int id) const;
  // The active window's id, 0 when none is.
  int Active() const { return active_; }
  // A window's text area, null when there is no such window.
  TextArea* AreaOf(int id);
  // The active window's text area, null when no window is active.
  TextArea* ActiveArea();
  const TextArea* ActiveArea() const;

 private:
  ConsoleWindow* Find(int id);
  std::size_t PlaceOf(int id) const;
  bool CoveredFrom(std::size_t place) const;
  void Draw(ConsoleWindow& window);
  void TakeOff(ConsoleWindow& window);
  void PutOn(ConsoleWindow& window);
  void TakeOffFrom(std::size_t place);
  void PutOnFrom(std::size_t place);

  VideoMemory& video_;
  std::map<int, ConsoleWindow> windows_;
  std::vector<int> order_;  // the shown windows, bottom first
  int active_ = 0;
  int nextId_ = 1;
};

}  // namespace stentor
