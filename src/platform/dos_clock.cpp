#include "platform/dos_clock.h"

namespace stentor {

DosClock::~DosClock() = default;

}  // namespace stentor
