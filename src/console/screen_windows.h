#pragma once

#include "console/console.h"

namespace stentor {

// The four windows of the screen layout. The layout builds them and owns this record; the
// transmit path and the receive pipeline write into the windows through it.
struct ScreenWindows {
  WindowHandle RxWindow;
  WindowHandle OnlineTxWindow;
  WindowHandle TxWindow;
  WindowHandle CallWindow;
};

}  // namespace stentor
