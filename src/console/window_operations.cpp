#include "console/console.h"
#include "console/console_impl.h"

namespace stentor {

void Console::BuildWindow(WindowHandle& handle, int left, int top, int right, int bottom,
                          bool frame, bool clear, bool keep, std::uint8_t textAttr,
                          std::uint8_t frameAttr, std::uint8_t titleAttr, std::string_view title) {
  // A handle that still holds a window gives it up first, so no window is left on the
  // screen with nothing to drop it by.
  if (impl_->windows.Exists(handle.id)) DropWindow(handle);
  const WindowSpec spec{
      {left, top, right, bottom}, frame, clear, keep, textAttr, frameAttr, titleAttr, title};
  handle.id = impl_->windows.Build(spec);
}

void Console::PresentWindow(WindowHandle handle) {
  impl_->EnsureFullScreen();
  impl_->windows.Present(handle.id);
  impl_->ShowCursor();
}

void Console::RaiseWindow(WindowHandle handle) {
  impl_->EnsureFullScreen();
  impl_->windows.Raise(handle.id);
  impl_->ShowCursor();
}

void Console::FocusWindow(WindowHandle handle) {
  if (Shown(handle)) {
    RaiseWindow(handle);
  } else {
    PresentWindow(handle);
  }
}

void Console::DropWindow(WindowHandle& handle) {
  impl_->EnsureFullScreen();
  impl_->windows.Drop(handle.id);
  handle = {};
  impl_->ShowCursor();
}

WindowHandle Console::ActiveWindow() const {
  return {impl_->windows.Active()};
}

bool Console::Shown(WindowHandle handle) const {
  return impl_->windows.Shown(handle.id);
}

}  // namespace stentor
