#pragma once

#include <cstdlib>

namespace stentor::testing {

// Whether minimodem, the widely packaged software modem that our modem is tested against, is
// on the PATH; the tests that run it skip where it is not.
inline bool MinimodemInstalled() {
  return std::system("command -v minimodem >/dev/null 2>&1") == 0;
}

}  // namespace stentor::testing
