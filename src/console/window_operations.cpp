#include "console/console.h"
#include "console/console_impl.h"

namespace stentor {

void Console::BuildWindow(WindowHandle& handle, const WindowSpec& spec) {
  // A handle that still holds a window gives it up first, so no window is left on the
  // screen with nothing to drop it by.
  if (impl_->windows.Exists(handle.id)) DropWindow(handle);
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

void Console::SetScrollHook(WindowHandle handle, std::function<void()> hook) {
  if (TextArea* area = impl_->windows.AreaOf(handle.id)) area->beforeScroll = std::move(hook);
}

WindowHandle Console::ActiveWindow() const {
  return {impl_->windows.Active()};
}

bool Console::Shown(WindowHandle handle) const {
  return impl_->windows.Shown(handle.id);
}

}  // namespace stentor
