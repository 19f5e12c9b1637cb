#include "console/window_stack.h"

#include <algorithm>

namespace stentor {
namespace {

constexpr std::uint8_t kBlank = 0x20;

}  // namespace

int WindowStack::Build(const WindowSpec& spec) {
  const int id = nextId_++;
  windows_.emplace(id, ConsoleWindow(spec));
  return id;
}

bool WindowStack::Shown(int id) const {
  const auto found = windows_.find(id);
  return found != windows_.end() && found->second.shown;
}

TextArea* WindowStack::AreaOf(int id) {
  ConsoleWindow* window = Find(id);
  return window != nullptr ? &window->area : nullptr;
}

TextArea* WindowStack::ActiveArea() {
  ConsoleWindow* window = Find(active_);
  return window != nullptr ? &window->area : nullptr;
}

const TextArea* WindowStack::ActiveArea() const {
  const auto found = windows_.find(active_);
  return found != windows_.end() ? &found->second.area : nullptr;
}

ConsoleWindow* WindowStack::Find(int id) {
  const auto found = windows_.find(id);
  return found != windows_.end() ? &found->second : nullptr;
}

std::size_t WindowStack::PlaceOf(int id) const {
  return static_cast<std::size_t>(std::find(order_.begin(), order_.end(), id) - order_.begin());
}

// True when a window above the one at place overlaps it.
bool WindowStack::CoveredFrom(std::size_t place) const {
  const ScreenRect& rect = windows_.at(order_[place]).outer;
  for (std::size_t above = place + 1; above < order_.size(); ++above) {
    if (windows_.at(order_[above]).outer.Overlaps(rect)) return true;
  }
  return false;
}

void WindowStack::Draw(ConsoleWindow& window) {
  if (window.presented && window.keep && !window.content.empty()) {
    PutCells(video_, window.outer, window.content);
    return;
  }
  DrawFrame(video_, window);
  if (window.clear) FillCells(video_, window.area.rect, kBlank, window.textAttr);
}

void WindowStack::TakeOff(ConsoleWindow& window) {
  window.content = CopyCells(video_, window.outer);
  PutCells(video_, window.outer, window.under);
}

void WindowStack::PutOn(ConsoleWindow& window) {
  window.under = CopyCells(video_, window.outer);
  PutCells(video_, window.outer, window.content);
}

// Takes the windows from place upwards off the screen, the top one first.
void WindowStack::TakeOffFrom(std::size_t place) {
  for (std::size_t i = order_.size(); i > place; --i) TakeOff(windows_.at(order_[i - 1]));
}

// Puts the windows from place upwards back on the screen, the lowest one first.
void WindowStack::PutOnFrom(std::size_t place) {
  for (std::size_t i = place; i < order_.size(); ++i) PutOn(windows_.at(order_[i]));
}

void WindowStack::Present(int id) {
  ConsoleWindow* window = Find(id);
  if (window == nullptr || window->shown) return;
  window->under = CopyCells(video_, window->outer);
  Draw(*window);
  if (!window->presented) window->area.Home();
  window->presented = true;
  window->shown = true;
  order_.push_back(id);
  active_ = id;
}

void WindowStack::Raise(int id) {
  ConsoleWindow* window = Find(id);
  if (window == nullptr || !window->shown) return;
  active_ = id;
  const std::size_t place = PlaceOf(id);
  if (place + 1 == order_.size()) return;
  if (CoveredFrom(place)) {
    TakeOffFrom(place);
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(place));
    order_.push_back(id);
    PutOnFrom(place);
  } else {
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(place));
    order_.push_back(id);
  }
}

void WindowStack::Drop(int id) {
  ConsoleWindow* window = Find(id);
  if (window == nullptr) return;
  if (window->shown) {
    const std::size_t place = PlaceOf(id);
    const bool covered = CoveredFrom(place);
    if (covered) TakeOffFrom(place + 1);
    PutCells(video_, window->outer, window->under);
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(place));
    if (covered) PutOnFrom(place);
  }
  windows_.erase(id);
  if (active_ == id) active_ = order_.empty() ? 0 : order_.back();
}

}  // namespace stentor
